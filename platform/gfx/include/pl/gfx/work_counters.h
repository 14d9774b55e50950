// A graphics device's running totals of drawing work, for measuring what a
// frame costs in figures that do not depend on the machine: draw calls,
// primitives, target switches, clears, viewport-wide quads (every
// full-screen pass is one, and so is a sprite drawn in a viewport spanning
// its whole target), changes of the fragment stage's state between draws
// and, where the driver counts them, fragment-shader invocations, the
// measure of what a software rasteriser spends.
#pragma once

#include <cstdint>

#include "pl/export.h"

namespace pl::gfx {

class IDevice;

struct WorkCounters {
  uint64_t draws = 0;             // draw calls that reached the backend
  uint64_t primitives = 0;        // triangles, lines or points of those draws
  uint64_t targetSwitches = 0;    // changes of the first colour target or of the depth buffer
  uint64_t clears = 0;
  uint64_t wideQuads = 0;       // draws of one or two triangles in a viewport spanning the whole first target
  uint64_t wideQuadPixels = 0;  // the pixels of those viewports
  uint64_t fragments = 0;         // fragment-shader invocations while counting was on
  // Draws whose fragment stage differs from the draw before: another
  // program, other pixel-shader constants, textures or sampler states, or
  // other blending, depth, stencil or colour-write states. A software
  // rasteriser copies its whole fragment state at each one.
  uint64_t stateChanges = 0;
};

// What the device has done since it was made. Read it on the thread that
// draws. While fragment counting is on, reading waits for the GPU to finish
// the queued work: count fragments on sampled frames only.
PL_API void GetWorkCounters(IDevice* device, WorkCounters* counters);
// false when the device cannot count fragment-shader invocations.
PL_API bool SetFragmentCounting(IDevice* device, bool on);

}  // namespace pl::gfx
