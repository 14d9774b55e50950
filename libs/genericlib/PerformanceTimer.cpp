/*
 * Turns platform counter ticks into microseconds or seconds, using a cached frequency that
 * Frequency() fetches on first need.
 */
#include "libs/genericlib/PerformanceTimer.h"

#include <atomic>

#include "pl/time.h"

namespace {
std::atomic<int64_t> g_iFrequency{0};

int64_t Frequency() {
  int64_t f = g_iFrequency.load(std::memory_order_relaxed);
  if (f <= 0) {
    InitPerformanceFrequency();
    f = g_iFrequency.load(std::memory_order_relaxed);
  }
  // Keeps the divisions below from dividing by zero.
  return f > 0 ? f : 1;
}
}  // namespace

void InitPerformanceFrequency() { g_iFrequency.store(pl::PerfFrequency(), std::memory_order_relaxed); }

int64_t GetPerformanceCounter() { return pl::PerfCounter(); }

// At 10,000,000 ticks a second, 25,000,000 ticks give 2,000,000 + 500,000 microseconds.
int64_t GetCachedTimeMicroseconds() {
  const int64_t f = Frequency();
  const int64_t c = GetPerformanceCounter();
  // Whole seconds and the remainder apart, so the product cannot overflow.
  return (c / f) * 1000000 + (c % f) * 1000000 / f;
}

float CounterToSeconds(uint64_t ticks) {
  return static_cast<float>(static_cast<double>(ticks) / static_cast<double>(Frequency()));
}
