/*
 * Supplies microsecond time and random numbers from state shared by the whole process, with no
 * locking. NetTimer keeps only a start and a time-out and asks the clock on each query.
 */
#include "gamelib/net/transport/NetTimer.h"

#include "pl/time.h"

namespace NET {
namespace {

NetClockSource g_clock = nullptr;
uint64_t g_random = 0x9E3779B97F4A7C15ull;
bool g_randomSeeded = false;

uint64_t PerfMicros() {
  static const int64_t freq = pl::PerfFrequency();
  const int64_t c = pl::PerfCounter();
  if (freq <= 0) return 0;
  // Seconds and remainder are scaled apart, as the full counter times 1000000 could overflow 64
  // bits.
  const int64_t whole = c / freq;
  const int64_t rest = c % freq;
  return static_cast<uint64_t>(whole) * 1000000u + static_cast<uint64_t>(rest * 1000000 / freq);
}

}  // namespace

uint64_t NetClockMicros() { return g_clock ? g_clock() : PerfMicros(); }

void SetNetClockSource(NetClockSource source) { g_clock = source; }

void NetSeedRandom(uint64_t seed) {
  // Xorshift maps 0 to 0 for ever, so a zero seed is replaced.
  g_random = seed ? seed : 0x9E3779B97F4A7C15ull;
  g_randomSeeded = true;
}

uint32_t NetRandom() {
  if (!g_randomSeeded) NetSeedRandom(static_cast<uint64_t>(pl::PerfCounter()) ^ (uint64_t(pl::ProcessId()) << 32));
  // xorshift64*
  g_random ^= g_random >> 12;
  g_random ^= g_random << 25;
  g_random ^= g_random >> 27;
  return static_cast<uint32_t>((g_random * 0x2545F4914F6CDD1Dull) >> 32);
}

NetTimer::NetTimer(uint32_t timeoutMs) : m_start(NetClockMicros()), m_timeout(timeoutMs * 1000u) {}

uint64_t NetTimer::TimeElapsedMicroSec() const {
  const uint64_t now = NetClockMicros();
  // The clock can be swapped while a timer runs, so now may lie before the start.
  return now >= m_start ? now - m_start : 0;
}

uint32_t NetTimer::TimeRemainingSec() const {
  // Counts whole seconds: 900 ms into a 1500 ms time-out this still answers 1.
  const uint32_t total = m_timeout / 1000000u;
  const uint32_t elapsed = TimeElapsedSec();
  return elapsed >= total ? 0 : total - elapsed;
}

uint32_t NetTimer::TimeRemainingMilliSec() const {
  const uint32_t total = m_timeout / 1000u;
  const uint32_t elapsed = TimeElapsedMilliSec();
  return elapsed >= total ? 0 : total - elapsed;
}

uint32_t NetTimer::TimeRemainingMicroSec() const {
  const uint64_t elapsed = TimeElapsedMicroSec();
  if (elapsed >= 0x100000000ull) return 0;
  return elapsed >= m_timeout ? 0 : m_timeout - static_cast<uint32_t>(elapsed);
}

}  // namespace NET
