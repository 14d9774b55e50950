// The 24-byte matrix record of movie bodies: six little-endian floats, scale
// x, scale y, rotate-skew 0, rotate-skew 1, translate x, translate y, read
// into the engine's row-vector matrix so that (x, y) maps to
// (x*sx + y*r1 + tx, x*r0 + y*sy + ty).
#pragma once

#include <cstdint>

#include "libs/plyxplayer/MwfFormat.h"
#include "orv/GMatrix.h"

inline ORV::GMatrix ZReadMatrixRecord(const uint8_t* p) {
  const float sx = MwfF32(p), sy = MwfF32(p + 4), r0 = MwfF32(p + 8), r1 = MwfF32(p + 12);
  const float tx = MwfF32(p + 16), ty = MwfF32(p + 20);
  return ORV::GMatrix(sx, r0, 0, 0, r1, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1);
}
