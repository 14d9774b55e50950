// The race kinds' random draws: the minimal-standard generator of the
// physics library's Ran0, but answering the raw value (state × 2^-31)
// without Ran0's final × 0.9999, which the kinds apply themselves in the
// order of their own formulas. Seeds come from the clock in microseconds,
// except that QRB09_RACE_SEED fixes a race's seed (benchmarks replay the
// same race that way).
#pragma once

#include <cstdint>

namespace DB {

// Advances state; answers a float in [0, 1).
float DrawRaw(int32_t& state);
// The performance counter in microseconds, as a 32-bit seed.
int32_t ClockSeed();
// The seed a race draws from: the number QRB09_RACE_SEED holds when it is
// set to one, else the clock's.
int32_t RaceSeed();
// A whole decimal number in the 32-bit range, with an optional sign and
// nothing else; false (seed untouched) for any other text.
bool ParseSeed(const char* text, int32_t& seed);

}  // namespace DB
