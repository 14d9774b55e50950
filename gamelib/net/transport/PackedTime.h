// Times the online race synchronisation packs into a word: units of 8 ms.
#pragma once

#include <cstdint>

namespace NET {

// (n x 8, as an unsigned 32-bit value) / 1000 seconds, never below 2.
inline float SecondsFromPackedTime(int32_t n) {
  const float seconds = static_cast<float>(static_cast<uint32_t>(n) * 8u) / 1000.0f;
  return seconds < 2.0f ? 2.0f : seconds;
}

}  // namespace NET
