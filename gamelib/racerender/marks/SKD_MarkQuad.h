// The mark layouts and the pending quad a bike hands to its mark manager.
// A skid-mark vertex is texture coordinate, colour, position (24 bytes);
// furrow and stamp vertices add a normal and a tangent (52 bytes).
#pragma once

#include <cstdint>

#include "orv/GVector.h"

namespace MarkLayout {
constexpr unsigned kUV = 0;
constexpr unsigned kColour = 8;
constexpr unsigned kPosition = 12;
constexpr unsigned kNormal = 24;
constexpr unsigned kTangent = 36;
constexpr unsigned kSkidStride = 24;
constexpr unsigned kSurfaceStride = 52;
}  // namespace MarkLayout

// One quad (strips: old edge A, B then new edge C, D; stamps: four
// corners), written by the update side and taken at the sync point.
struct SKD_MarkQuad {
  uint8_t m_bPending = 0;
  ORV::GVector3 m_avPosition[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  ORV::GVector2 m_avUV[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  uint32_t m_auColour[4] = {0, 0, 0, 0};
};
