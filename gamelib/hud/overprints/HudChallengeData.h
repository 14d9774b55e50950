// What the challenge HUDs read of the challenge a race runs: the checks
// of an acrobatics challenge (the kinds the box counts or times, their
// names and targets), the record's overprint switches (count-down while
// the challenge has a time limit, the braking test's bar and full scale,
// the speed check's bar and top speed, the pace tint of timed runs), its
// kind, the lap its counter starts at, and the racing line's pace colours
// of the game configuration. Written into the HUD context when a race of
// the challenge or tutorial mode starts; a race without a challenge
// clears it.
#pragma once

#include <cstdint>

class CDB_Challenge;
class CDB_GameConfig;
struct SKD_HudContext;

// gameMode: the database's game mode (6 challenge, 7 tutorial); null
// challenge or another mode: the defaults of a race without challenge.
void KD_HudSetChallenge(SKD_HudContext& context, const CDB_Challenge* challenge, int32_t gameMode,
                        const CDB_GameConfig* config);
