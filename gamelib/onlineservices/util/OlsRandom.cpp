#include "gamelib/onlineservices/util/OlsRandom.h"

#include <atomic>

namespace OnlineSvc {
namespace {
std::atomic<int32_t> g_olsRandSeed{1};
}

void RandSeed(int32_t value) {
  // 0 and the modulus itself are fixed points of the generator: both start it from 1.
  int32_t s = value & 0x7FFFFFFF;
  g_olsRandSeed = (s == 0 || s == 0x7FFFFFFF) ? 1 : s;
}

// 16807 * seed mod (2^31 - 1) without division: the product is split into
// 16-bit halves, and a sum above the modulus has the modulus taken off.
int32_t RandNext() {
  uint32_t seed = static_cast<uint32_t>(g_olsRandSeed.load());
  uint32_t lo = 16807u * (seed & 0xFFFFu);
  uint32_t hi = 16807u * (seed >> 16);
  lo += (hi & 0x7FFFu) << 16;
  if (lo > 0x7FFFFFFFu) lo = (lo & 0x7FFFFFFFu) + 1;
  lo += hi >> 15;
  if (lo > 0x7FFFFFFFu) lo = (lo & 0x7FFFFFFFu) + 1;
  g_olsRandSeed = static_cast<int32_t>(lo);
  return static_cast<int32_t>(lo);
}

int32_t RandInRange(int32_t low, int32_t high) {
  if (low == high) return low;
  int64_t span = static_cast<int64_t>(high) - low;
  if (span < 0) span = -span;
  return static_cast<int32_t>(low + RandNext() % span);
}

}  // namespace OnlineSvc
