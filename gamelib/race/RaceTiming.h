// The race's simulation timing, shared with the bike physics: the
// frequency (the application sets 60 Hz), the fixed step and its half (the
// physics' own time step), two substeps per step, and the time multipliers
// of slow motion and fast forward.
#pragma once

#include <cstdint>

struct SKD_RaceTiming {
  float m_fFrequency = 60.0f;
  float m_fStep = 1.0f / 60.0f;
  float m_fHalfStep = 0.5f / 60.0f;
  int32_t m_iSubsteps = 2;
  int32_t m_aiIterations[4] = {2, 2, 1, 1};
};

// Sets the frequency (a value that is not above 0 keeps the current one)
// and writes the half step into the physics' time step.
void SetSimulationFrequency(float frequency);
const SKD_RaceTiming& GetRaceTiming();
// The multiplier of index 0 to 5 (0, 0.25, 0.5, 1, 2, 4); 1 outside.
float GetTimeMultiplier(int32_t index);
