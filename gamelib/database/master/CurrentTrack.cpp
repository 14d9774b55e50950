/*
 * Picks the track of the coming race from the race manager, the game mode and the session. The
 * race manager's own track is the default answer, and the calendar's next event replaces it only
 * when every test in GetCurrentTrack passes.
 */
#include "gamelib/database/master/CurrentTrack.h"

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/master/DBTypes.h"

const CDB_ChampionshipEvent* GetNextChampionshipTrack(const CDB_Championship* championship) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_ChampionshipEventList* events = db ? db->m_poChampionshipEvents : nullptr;
  if (!championship || !events) return nullptr;
  // GetItem answers null past the end, the last event's successor among them.
  return events->GetItem(static_cast<uint32_t>(championship->m_uEventIndex) + 1);
}

CDB_Track* GetCurrentTrack() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_RaceMng* races = db ? db->m_poRaceMng : nullptr;
  if (!races) return nullptr;
  CDB_Track* current = races->m_poTrack;
  const CDB_Championship* championship = races->m_poChampionship;
  const CDB_ChampionshipEventList* events = db->m_poChampionshipEvents;
  const bool weekendMode = db->m_eGameMode == DB::WEEKEND || db->m_eGameMode == DB::CHAMPIONSHIP;
  // A championship outside its weekend, or one with the one-shot flag set, stays on the race
  // manager's track.
  if (!weekendMode || !championship || !races->IsChampionshipWeekend() || championship->m_uOneShotFlag) return current;
  // The last event has no next one (an empty calendar neither).
  if (!events || events->GetCount() == 0 || championship->m_uEventIndex == events->GetCount() - 1) return current;
  if (db->m_eRaceSession != DB::SESSION_END) return current;
  const CDB_ChampionshipEvent* next = GetNextChampionshipTrack(championship);
  // A missing next event falls back to the current track, but an event without a track passes its
  // null on to the caller.
  return next ? next->m_poTrack : current;
}
