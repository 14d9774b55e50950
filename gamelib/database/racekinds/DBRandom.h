// The race kinds' random draws: the minimal-standard generator of the
// physics library's Ran0, but answering the raw value (state × 2^-31)
// without Ran0's final × 0.9999, which the kinds apply themselves in the
// order of their own formulas. Seeds come from the clock in microseconds.
#pragma once

#include <cstdint>

namespace DB {

// Advances state; answers a float in [0, 1).
float DrawRaw(int32_t& state);
// The performance counter in microseconds, as a 32-bit seed.
int32_t ClockSeed();

}  // namespace DB
