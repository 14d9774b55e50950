// How the lean limit narrows with speed while the bike grips: slowly rising
// from a standstill to the speed threshold, scaled between the two lean
// speeds, and squeezed to nothing below 2 m/s. The bike's motion applies it,
// and the computer riders ask for the same lean when they steer.
#pragma once

#include "libs/physics/ParameterSet.h"

namespace Physics {

inline float SpeedNarrowedLeanLimit(const VehicleParams& p, float limit, float speed) {
  float l = limit;
  if (p.fSpeedThreshold > 0.0f) {
    const float x = 3.0f * speed / p.fSpeedThreshold;
    if (x < 3.0f) l = (2.0f / 3.0f - x / 9.0f) * x * l;
  }
  if (speed > p.fLeanSpeed1) {
    const float span = p.fLeanSpeed2 - p.fLeanSpeed1;
    const float t = (span > 0.0f && speed < p.fLeanSpeed2) ? (speed - p.fLeanSpeed1) / span : 1.0f;
    l *= 1.0f + (p.fLeanSpeedCoeff - 1.0f) * t;
  }
  if (speed < 2.0f) l *= (speed / 2.0f) * (speed / 2.0f);
  return l;
}

}  // namespace Physics
