/*
 * Turns the running online race into the standings sent to spectators. The snapshot source looks
 * up the current race on each call and keeps no pointer to it, so one source can serve several
 * races in turn. TakeRaceStandings then walks the manager's vehicles and copies each player's time
 * record into the next free entry.
 */
#include "gamelib/online/RaceSnapshotSource.h"

#include <algorithm>

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/CRaceOnline.h"

namespace ONLINE {

namespace {

// Clamps before narrowing, because a bare cast would wrap: 300 would become 44, and -1 would
// become 255, the mark of no standing. Here -1 gives 0.
uint8_t ToByte(int32_t value, int32_t high) { return static_cast<uint8_t>(std::clamp(value, 0, high)); }

}  // namespace

bool TakeRaceStandings(CRaceOnline& race, SpectatorSnapshot* out) {
  CNetOnlineRaceMng* manager = race.GetManager();
  if (!out || !manager) return false;
  out->m_uCount = 0;
  const int32_t laps = race.GetRaceLaps();
  for (int32_t i = 0; i < manager->GetVehicleCount() && out->m_uCount < SpectatorSnapshot::MAX_ENTRIES; ++i) {
    const CNetRemoteObject* entry = manager->GetEntry(i);
    const SKD_RaceVehicleData* data = race.VehicleData(i);
    // A skipped vehicle uses up no entry, so an entry's index may be lower than its vehicle's
    // index i.
    if (!entry || entry->m_uPlayerId == 0 || !data || !data->m_poTimes) continue;
    const SKD_RaceTimeRecord& t = *data->m_poTimes;
    RaceStandingEntry& e = out->m_aEntries[out->m_uCount++];
    e = RaceStandingEntry();
    e.m_uPlayerId = entry->m_uPlayerId;
    // A race without a lap limit has no laps to go; 255 stays the mark of
    // an entry without a standing, so a place past it is held at 254.
    e.m_uLapsToGo = laps > 0 ? ToByte(laps - t.m_iLaps, 255) : 0;
    e.m_uPosition = ToByte(t.m_iPosition, 254);
    e.m_fRaceValue = t.m_fRaceTime;
    e.m_auBytes[0] = t.m_uFinished;
    e.m_auBytes[1] = t.m_uLeft;
    e.m_abFlags[0] = (t.m_uResultFlags & SKD_RaceTimeRecord::RETIRED) != 0;
    e.m_abFlags[1] = (t.m_uResultFlags & SKD_RaceTimeRecord::DISQUALIFIED) != 0;
  }
  return true;
}

OnlineManagerBase::SnapshotSource CurrentRaceSnapshotSource() {
  return [](SpectatorSnapshot* out) {
    CAbsRace* race = GetRace();
    auto* online = race && race->IsOnline() ? dynamic_cast<CRaceOnline*>(race) : nullptr;
    return online && TakeRaceStandings(*online, out);
  };
}

}  // namespace ONLINE
