// Little-endian fields at a byte address: how records, snapshots and
// packets lay out their 16- and 32-bit integers and floats whatever the
// host's byte order. The caller owns the bounds; nothing here advances.
#pragma once

#include <cstdint>
#include <cstring>

namespace ORV::le {

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void PutS16(uint8_t* p, int16_t v) { PutU16(p, static_cast<uint16_t>(v)); }
inline int16_t GetS16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }

inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A float goes as its IEEE-754 bit pattern, so NaNs and signed zeros keep.
inline void PutF32(uint8_t* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(p, v);
}
inline float GetF32(const uint8_t* p) {
  const uint32_t v = GetU32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

}  // namespace ORV::le
