/*
 * Keeps the single timing record that GetRaceTiming hands out by reference, so callers see a
 * changed frequency at their next read.
 */
#include "gamelib/race/RaceTiming.h"

#include "libs/physics/PhysicsMath.h"

namespace {
SKD_RaceTiming g_RaceTiming;
}

void SetSimulationFrequency(float frequency) {
  // The negated test refuses NaN as well; a refused value leaves the whole record as it was.
  if (!(frequency > 0.0f) || frequency > 10000.0f) return;
  g_RaceTiming.m_fFrequency = frequency;
  g_RaceTiming.m_fStep = 1.0f / frequency;
  g_RaceTiming.m_fHalfStep = g_RaceTiming.m_fStep * 0.5f;
  g_RaceTiming.m_iSubsteps = 2;
  *Physics::GetTimeStep() = g_RaceTiming.m_fHalfStep;
}

const SKD_RaceTiming& GetRaceTiming() { return g_RaceTiming; }

float GetTimeMultiplier(int32_t index) {
  static const float kMultipliers[6] = {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
  return (index >= 0 && index < 6) ? kMultipliers[index] : 1.0f;
}
