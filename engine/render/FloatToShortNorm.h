// ORV::FloatToShortNorm: a float in [-1, 1] as the signed 16-bit fixed
// point word that compressed vertex components store (value x 32768,
// truncated toward zero, two's complement in 16 bits). Values at or beyond
// the ends saturate — 1.0 gives 0x7FFF, not the 0 that the bare truncation
// would wrap to — and NaN gives 0.
#pragma once

#include <cstdint>

namespace ORV {

inline uint16_t FloatToShortNorm(float value) {
  if (!(value == value)) return 0;
  const double scaled = static_cast<double>(value) * 32768.0;
  if (scaled >= 32767.0) return 0x7FFF;
  if (scaled <= -32768.0) return 0x8000;
  const int32_t v = static_cast<int32_t>(scaled);
  return v >= 0 ? static_cast<uint16_t>(v & 0x7FFF) : static_cast<uint16_t>((v & 0x7FFF) | 0x8000);
}

}  // namespace ORV
