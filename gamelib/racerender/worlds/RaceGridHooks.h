// RaceRender::GridWorldHooks: what race rendering does for the starting-grid
// scene (SKD_GridWorldHooks). The grid world (ORV::CRaceGridWorld) takes
// and drops its hold on the race world; the race world's update byte is its
// enable state (0 while the grid scene changes, 255 after); each umbrella
// girl gets a planar reflection: a double-buffered reflection matrix job
// registered with the race world and handed to its dynamic reflections.
// Worlds of other classes are left alone (no reflection job is made).
#pragma once

#include "gamelib/scene/IKD_GridRace.h"

namespace RaceRender {

SKD_GridWorldHooks GridWorldHooks();

}  // namespace RaceRender
