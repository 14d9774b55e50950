// The session helpers the pit-box pages share (a session's name column is
// the menus' text routine): the riders a session counts and the player's place in
// the session's ranking of the current weekend.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/MenuTextRoutines.h"

// 20, 16 and 8 for the three superpole sessions, otherwise the current
// race's rider count (0 without a race).
int32_t GetSessionRiderCount(int32_t session);
// The player's 1-based place among the first count entries of the
// session's ranking, -1 when not there, without a time, lap or total of
// his own yet, or outside a weekend.
int32_t GetPlayerSessionPosition(int32_t count, int32_t session);
// The database's game mode and race session (0 without a database).
int32_t KD_BoxGameMode();
int32_t KD_BoxRaceSession();
