#include "gamelib/online/OnlineRaceRecord.h"

#include <vector>

#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineSessionBase.h"

namespace ONLINE {

std::vector<SOnlineRacer> CollectOnlineRacers(const OnlineSessionBase& session) {
  std::vector<SOnlineRacer> racers;
  NET::INetMatchMaker* mm = session.GetMatchMaker();
  if (!mm) return racers;
  std::vector<NET::COLS_NetPlayer*> players;
  mm->GetPlayers(&players);
  for (NET::COLS_NetPlayer* p : players) {
    if (!p || p->IsSpectator()) continue;
    SOnlineRacer r;
    r.m_uPlayerId = p->GetUID();
    if (const char16_t* nick = p->GetNick()) r.m_oName = nick;
    if (PlayerDataPtr data = session.GetPlayerData(r.m_uPlayerId)) r.m_iRiderId = data->m_iRiderId;
    r.m_bLocal = r.m_uPlayerId == session.GetLocalPlayerId();
    racers.push_back(std::move(r));
  }
  return racers;
}

bool FillOnlineRaceRecord(const MatchData& match, const std::vector<SOnlineRacer>& racers, CDB_QRBDatabase* db) {
  CDB_RaceMng* manager = db ? db->m_poRaceMng : nullptr;
  CDB_OLQuickRace* record = manager ? manager->m_poOLQuickRace : nullptr;
  if (!record || !db->m_poPilots || !db->m_poTracks) return false;
  const int32_t trackIndex = match.GetTrack();
  CDB_Track* track = trackIndex >= 0 ? db->m_poTracks->GetTrack(static_cast<uint32_t>(trackIndex)) : nullptr;
  if (!track) {
    OnlineLog("FillOnlineRaceRecord: track %d names no track\n", trackIndex);
    return false;
  }
  const uint32_t riders = db->m_poPilots->GetCount();
  if (racers.empty() || racers.size() > static_cast<size_t>(CDB_OLQuickRace::kPlayers) || racers.size() > riders)
    return false;

  // Each racer's rider: its own choice when it names a rider nobody before
  // it rides, else the first free one.
  std::vector<bool> taken(riders, false);
  std::vector<CDB_Pilot*> chosen;
  for (const SOnlineRacer& r : racers) {
    uint32_t index = r.m_iRiderId >= 0 ? static_cast<uint32_t>(r.m_iRiderId) : riders;
    if (index >= riders || taken[index]) {
      index = 0;
      while (index < riders && taken[index]) ++index;
    }
    taken[index] = true;
    chosen.push_back(db->m_poPilots->GetItem(index));
  }

  if (db->m_eGameMode != DB::ONLINE_QUICKRACE && db->m_eGameMode != DB::ONLINE_CHAMPIONSHIP)
    db->SetGameMode(DB::ONLINE_QUICKRACE);
  manager->SetTrack(track);
  // A weather the host left open or random would be drawn apart on each
  // machine: the race runs in the sun.
  const int32_t weather = match.GetWeather();
  record->SetWeather(weather >= DB::WEATHER_SUNNY && weather <= DB::WEATHER_RAINY ? weather : DB::WEATHER_SUNNY);
  if (match.GetLaps() > 0) record->m_iLaps = match.GetLaps();
  // The riding style comes from a peer: a style outside the shared presets
  // (open, or the player's own custom set, which differs per machine)
  // races with the first preset, the record's own at construction. The
  // match's manual-gears choice then decides the gearbox as its page
  // showed it: "No" rides with the automatic box whatever the preset says.
  const bool sharedStyle = match.m_iStyle >= DB::REALISM_BASIC && match.m_iStyle <= DB::REALISM_EXTREME;
  record->SetGameStyle(sharedStyle ? match.m_iStyle : DB::REALISM_BASIC);
  if (match.m_iOptionMT >= 0) record->m_oGameStyle.AutomaticDrive = match.m_iOptionMT == 0;
  record->m_abFlags[0] = match.m_iOptionCOL > 0;
  record->m_abFlags[1] = match.m_iOptionFCKPT > 0;
  record->m_iQualifyingTime = match.m_iQualifying >= 1 && match.m_iQualifying <= 4 ? match.m_iQualifying : 0;
  const int32_t count = static_cast<int32_t>(racers.size());
  for (int32_t i = 0; i < count; ++i) {
    const SOnlineRacer& r = racers[static_cast<size_t>(i)];
    record->SetPlayer(i, r.m_oName.c_str(), chosen[static_cast<size_t>(i)], chosen[static_cast<size_t>(i)]->m_poTeam,
                      0, r.m_bLocal, static_cast<uint32_t>(r.m_uPlayerId), static_cast<uint32_t>(r.m_uPlayerId >> 32));
  }
  record->SetPlayerCount(count);
  record->Prepare();
  return true;
}

}  // namespace ONLINE
