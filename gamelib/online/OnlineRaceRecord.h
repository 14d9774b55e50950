// The online race as the database keeps it: when the session's race set-up
// is complete every machine writes the same race into the database's online
// race record (the match's track, laps, weather and style, and one rider
// per racer in the matchmaker's order), so that the race the game flow then
// builds from the current race kind is the same race on every machine.
//
// Racers' rider choices come from peers: a rider index outside the
// database's riders, or one an earlier racer already rides, gives that
// racer the first free rider instead (alike on every machine, since all
// see the racers in the same order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDB_QRBDatabase;

namespace ONLINE {

class MatchData;
class OnlineSessionBase;

struct SOnlineRacer {
  uint64_t m_uPlayerId = 0;
  std::u16string m_oName;
  int32_t m_iRiderId = -1;  // an index into the database's riders
  bool m_bLocal = false;
};

// The session's racers: its members that are not spectators, in the
// matchmaker's list order, with their names and rider choices.
std::vector<SOnlineRacer> CollectOnlineRacers(const OnlineSessionBase& session);

// Writes the race into db's online race record and makes it the current
// race kind (a game mode that is not online becomes the online quick
// race). False, and the record left as it was, without a database or its
// online record, for a track index that names no track, or for no racers
// or more than the record holds.
bool FillOnlineRaceRecord(const MatchData& match, const std::vector<SOnlineRacer>& racers, CDB_QRBDatabase* db);

}  // namespace ONLINE
