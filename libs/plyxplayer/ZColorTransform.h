// SKD_ZColorTransform: the colour transform of movie records and placed
// objects, eight signed 16-bit values: multipliers red, green, blue, alpha
// in 8.8 fixed point (256 = 1.0), then add terms in colour units. Results
// applied to a colour are clamped to 0..255 on both sides.
#pragma once

#include <cstdint>

struct SKD_ZColorTransform {
  int16_t mul[4] = {256, 256, 256, 256};  // r, g, b, a
  int16_t add[4] = {0, 0, 0, 0};

  static SKD_ZColorTransform Identity() { return SKD_ZColorTransform(); }
  bool IsIdentity() const { return *this == Identity(); }
  bool operator==(const SKD_ZColorTransform& o) const;
  bool operator!=(const SKD_ZColorTransform& o) const { return !(*this == o); }

  // inner applied first, then outer.
  static SKD_ZColorTransform Combine(const SKD_ZColorTransform& inner, const SKD_ZColorTransform& outer);
  // One channel value (0..255) through channel c (0 r, 1 g, 2 b, 3 a).
  uint8_t ApplyChannel(int c, int value) const;
  // A colour word with alpha in the top byte, then red, green, blue.
  uint32_t Apply(uint32_t argb) const;
  // The 16-byte record at p (the caller checked the bytes are there).
  static SKD_ZColorTransform Read(const uint8_t* p);
};
