/*
 * Draws the race kinds' pseudo-random numbers and picks the seed they start from, taking the
 * environment's seed if it parses and the clock's otherwise.
 */
#include "gamelib/database/racekinds/DBRandom.h"

#include <cerrno>
#include <cstdlib>

#include "pl/time.h"

namespace DB {

float DrawRaw(int32_t& state) {
  constexpr int32_t kMask = 123459876;
  int32_t x = state ^ kMask;
  const int32_t k = x / 127773;
  // With k the quotient by 127773, this gives 16807 * x modulo 2147483647 without the product
  // leaving 32 bits; a negative result is brought back by adding the modulus.
  x = 16807 * (x - k * 127773) - 2836 * k;
  if (x < 0) x += 2147483647;
  const float u = static_cast<float>(x) * 4.656613e-10f;
  state = x ^ kMask;
  // The state equals the mask just when x is 0, and from there every later draw would be 0 too.
  if (state == kMask) state = kMask - 1;
  return u;
}

int32_t ClockSeed() {
  int64_t freq = pl::PerfFrequency();
  int64_t ticks = pl::PerfCounter();
  int64_t us = freq > 0 ? static_cast<int64_t>(static_cast<double>(ticks) * 1e6 / static_cast<double>(freq)) : ticks;
  return static_cast<int32_t>(us);
}

bool ParseSeed(const char* text, int32_t& seed) {
  if (!text || !*text) return false;
  // strtoll skips leading blanks by itself, so the first digit is checked here: " 5" is refused,
  // "+5" passes.
  const char* digits = (*text == '-' || *text == '+') ? text + 1 : text;
  if (*digits < '0' || *digits > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  seed = static_cast<int32_t>(value);
  return true;
}

int32_t RaceSeed() {
  int32_t seed = 0;
  return ParseSeed(std::getenv("QRB09_RACE_SEED"), seed) ? seed : ClockSeed();
}

}  // namespace DB
