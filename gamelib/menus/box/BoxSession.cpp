/*
 * Answers the pit-box pages' questions about the running session from the database, race manager
 * and box flow singletons. Nothing is cached, so results follow the current state at each call. A
 * missing singleton gives 0 or, for the player's place, -1.
 */
#include "gamelib/menus/box/BoxSession.h"

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/box/IKD_BoxFlow.h"

int32_t KD_BoxGameMode() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_eGameMode : 0;
}

int32_t KD_BoxRaceSession() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_eRaceSession : 0;
}

int32_t GetSessionRiderCount(int32_t session) {
  // The superpole sizes are fixed and decided before the flow is asked, so they hold even without
  // one.
  switch (session) {
    case DB::SUPERPOLE_1: return 20;
    case DB::SUPERPOLE_2: return 16;
    case DB::SUPERPOLE_3: return 8;
    default: break;
  }
  IKD_BoxFlow* flow = IKD_BoxFlow::Instance();
  return flow ? flow->GetRaceVehicleCount() : 0;
}

int32_t GetPlayerSessionPosition(int32_t count, int32_t session) {
  if (KD_BoxGameMode() != DB::WEEKEND) return -1;
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_WeekEndMng* weekend = races ? races->GetCurrentWeekEnd() : nullptr;
  if (!weekend || !races->m_poPilot) return -1;
  CDB_Ranking* ranking = nullptr;
  // These are session numbers, not the results page's codes: 8 is the third superpole here and 12
  // the superpole final.
  switch (session) {
    case 2: case 5: ranking = weekend->GetFreePracticeRanking(session); break;
    case 3: case 4: ranking = weekend->GetQualifyingRanking(session); break;
    case 6: case 7: case 8: ranking = weekend->GetSuperpoleRanking(session); break;
    case 9: ranking = weekend->GetWarmUpRanking(); break;
    case 10: case 11: ranking = weekend->GetRaceFinalRanking(session); break;
    case 12: ranking = weekend->GetSuperpoleFinalRanking(); break;
    default: return -1;
  }
  if (!ranking) return -1;
  const int32_t place = ranking->GetPosition(races->m_poPilot);
  // The place counts from 0, so with a count of 16 index 15 is the last one accepted.
  if (place < 0 || place >= count) return -1;
  // Before the player has a time the ranking holds the riders in the order
  // they were entered: that is no place.
  const CDB_RankingItem* entry = ranking->GetItem(static_cast<uint32_t>(place));
  // One sign of having run is enough: a time, a total or a completed lap.
  if (!entry || !(entry->HasTime() || entry->m_fTotalTime > -1.f || entry->m_uLaps > 0)) return -1;
  return place + 1;
}
