// The transport's clock, its microsecond timer with a time-out, and its
// random numbers.
//
// Every time the transport measures (resends, pings, time-outs, budgets)
// comes from NetClockMicros, so a test can install its own clock and run
// the long time-outs of the protocol without waiting for them.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"

namespace NET {

// Microseconds on the transport's monotonic clock.
QRB_API uint64_t NetClockMicros();
// Installs a replacement clock (null restores the performance counter).
using NetClockSource = uint64_t (*)();
QRB_API void SetNetClockSource(NetClockSource source);

// The transport's pseudo-random numbers (sequence starts, queue choice).
QRB_API uint32_t NetRandom();
QRB_API void NetSeedRandom(uint64_t seed);

class QRB_API NetTimer {
 public:
  explicit NetTimer(uint32_t timeoutMs = 0);
  // A timer that is not started yet (reads no clock); Start starts it.
  struct DeferStart {};
  explicit NetTimer(DeferStart) {}

  void Start() { m_start = NetClockMicros(); }
  void SetTimeoutSec(uint32_t s) { m_timeout = s * 1000000u; }
  void SetTimeoutMilliSec(uint32_t ms) { m_timeout = ms * 1000u; }
  void SetTimeoutAndStartSec(uint32_t s) { SetTimeoutSec(s); Start(); }
  void SetTimeoutAndStartMilliSec(uint32_t ms) { SetTimeoutMilliSec(ms); Start(); }
  void SetTimeoutAndStartMicroSec(uint32_t us) { m_timeout = us; Start(); }

  uint64_t TimeElapsedMicroSec() const;
  uint32_t TimeElapsedMilliSec() const { return static_cast<uint32_t>(TimeElapsedMicroSec() / 1000u); }
  uint32_t TimeElapsedSec() const { return static_cast<uint32_t>(TimeElapsedMicroSec() / 1000000u); }
  uint32_t TimeRemainingSec() const;
  uint32_t TimeRemainingMilliSec() const;
  uint32_t TimeRemainingMicroSec() const;

  uint32_t GetTimeoutMicroSec() const { return m_timeout; }
  uint64_t GetStartTime() const { return m_start; }

 private:
  uint64_t m_start = 0;   // µs on the transport clock
  uint32_t m_timeout = 0;  // µs
};

}  // namespace NET
