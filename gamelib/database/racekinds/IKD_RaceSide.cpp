/*
 * Holds the installed race side and ghost side as plain pointers: setting one replaces the last
 * without deleting it, and null means none.
 */
#include "gamelib/database/racekinds/IKD_RaceSide.h"

namespace {
IKD_RaceSide* s_poRaceSide = nullptr;
IKD_GhostSide* s_poGhostSide = nullptr;
}  // namespace

void KD_SetRaceSide(IKD_RaceSide* race) { s_poRaceSide = race; }
IKD_RaceSide* KD_GetRaceSide() { return s_poRaceSide; }
void KD_SetGhostSide(IKD_GhostSide* ghosts) { s_poGhostSide = ghosts; }
IKD_GhostSide* KD_GetGhostSide() { return s_poGhostSide; }
