// Shared helpers of the transport tests: the pool, a manual clock.
#pragma once

#include <cstdint>

#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/NetTimer.h"

namespace NET {
namespace test {

inline void EnsurePool() {
  if (!NetMemoryManager::IsInitialized()) NetMemoryManager::InitMemoryPool(NetMemoryManager::DEFAULT_POOL_SIZE);
}

// A clock the test advances by hand.
struct ManualClock {
  static uint64_t& Now() {
    static uint64_t now = 1000000;
    return now;
  }
  static uint64_t Read() { return Now(); }
  static void AdvanceMs(uint64_t ms) { Now() += ms * 1000u; }
  static void AdvanceUs(uint64_t us) { Now() += us; }
};

// Installs the manual clock for the lifetime of the object.
class ScopedManualClock {
 public:
  ScopedManualClock() { SetNetClockSource(&ManualClock::Read); }
  ~ScopedManualClock() { SetNetClockSource(nullptr); }
};

}  // namespace test
}  // namespace NET
