/*
 * Answers ticks from an installed source, else from the platform.
 */
#include "gamelib/onlineservices/util/OlsClock.h"

#include <atomic>

#include "pl/time.h"

namespace OnlineSvc {
namespace {
std::atomic<uint32_t (*)()> g_olsTickSource{nullptr};
}

uint32_t OlsTickNow() {
  // Loaded once, so a concurrent reset cannot fall between test and call.
  uint32_t (*source)() = g_olsTickSource.load();
  return source ? source() : pl::TickCount();
}

void OlsSetTickSource(uint32_t (*source)()) { g_olsTickSource = source; }

}  // namespace OnlineSvc
