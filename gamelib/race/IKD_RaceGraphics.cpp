/*
 * Keeps one installed maker function and calls it on request; without one, Make answers null.
 */
#include "gamelib/race/IKD_RaceGraphics.h"

namespace {
IKD_RaceGraphics::Maker g_pfnRaceGraphicsMaker = nullptr;
}  // namespace

void IKD_RaceGraphics::SetMaker(Maker maker) { g_pfnRaceGraphicsMaker = maker; }

IKD_RaceGraphics* IKD_RaceGraphics::Make() { return g_pfnRaceGraphicsMaker ? g_pfnRaceGraphicsMaker() : nullptr; }
