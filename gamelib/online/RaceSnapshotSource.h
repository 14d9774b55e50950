// ONLINE::RaceSnapshotSource: what the host sends spectators while its
// online race runs. TakeRaceStandings lists the riders the race's online
// manager binds to session players (computer riders have no player and are
// left out), each with the laps it still has to ride, its place (0 = first,
// as the race keeps it), its race time, whether it finished or left, and
// the retired and disqualified marks of its result. CurrentRaceSnapshotSource
// is the manager's snapshot source over the current race: it answers false
// while no online race exists. The session asks it only while its match is
// in game, and sorts the entries by place.
#pragma once

#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/SpectatorSnapshot.h"

class CRaceOnline;

namespace ONLINE {

// Fills out's entries and count (at most 16); false when the race has no
// online manager.
bool TakeRaceStandings(CRaceOnline& race, SpectatorSnapshot* out);

OnlineManagerBase::SnapshotSource CurrentRaceSnapshotSource();

}  // namespace ONLINE
