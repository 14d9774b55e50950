/*
 * Colour arithmetic in 8.8 fixed point: products are widened to 32 bits and shifted down by 8
 * before an add term joins, so add terms count whole colour units.
 */
#include "libs/plyxplayer/ZColorTransform.h"

#include "libs/plyxplayer/MwfFormat.h"

bool SKD_ZColorTransform::operator==(const SKD_ZColorTransform& o) const {
  for (int i = 0; i < 4; ++i)
    if (mul[i] != o.mul[i] || add[i] != o.add[i]) return false;
  return true;
}

SKD_ZColorTransform SKD_ZColorTransform::Combine(const SKD_ZColorTransform& inner, const SKD_ZColorTransform& outer) {
  SKD_ZColorTransform r;
  for (int c = 0; c < 4; ++c) {
    r.mul[c] = static_cast<int16_t>((int32_t{inner.mul[c]} * outer.mul[c]) >> 8);
    // The inner add passes through the outer multiplier too. With inner mul 128, add 10 and outer
    // mul 128, add 5, the result is mul 64, add 10 (1280 >> 8 is 5, plus 5).
    r.add[c] = static_cast<int16_t>(((int32_t{outer.mul[c]} * inner.add[c]) >> 8) + outer.add[c]);
  }
  return r;
}

uint8_t SKD_ZColorTransform::ApplyChannel(int c, int value) const {
  // Negative results clamp to 0 (keeping the low byte would turn -1 into
  // full intensity), as results above 255 clamp to 255.
  const int32_t v = ((int32_t{value} * mul[c]) >> 8) + add[c];
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

uint32_t SKD_ZColorTransform::Apply(uint32_t argb) const {
  const uint32_t a = ApplyChannel(3, (argb >> 24) & 0xff);
  const uint32_t r = ApplyChannel(0, (argb >> 16) & 0xff);
  const uint32_t g = ApplyChannel(1, (argb >> 8) & 0xff);
  const uint32_t b = ApplyChannel(2, argb & 0xff);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

SKD_ZColorTransform SKD_ZColorTransform::Read(const uint8_t* p) {
  SKD_ZColorTransform t;
  for (int i = 0; i < 4; ++i) t.mul[i] = MwfI16(p + 2 * i);
  // The add terms follow the four two-byte multipliers, hence offset 8.
  for (int i = 0; i < 4; ++i) t.add[i] = MwfI16(p + 8 + 2 * i);
  return t;
}
