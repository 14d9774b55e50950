// Colours as materials hand them to effects: four floats red, green, blue,
// alpha, each the channel byte divided by 255; and back, each float times
// 255 truncated toward zero, keeping the low eight bits.
#pragma once

#include <cstdint>

#include "orv/GColor.h"

namespace ORV {

inline void MaterialColorToFloats(const GColor& colour, float out[4]) {
  out[0] = colour.GetRed() / 255.0f;
  out[1] = colour.GetGreen() / 255.0f;
  out[2] = colour.GetBlue() / 255.0f;
  out[3] = colour.GetAlpha() / 255.0f;
}

inline uint8_t MaterialChannelFromFloat(float value) {
  // Out-of-range floats (including NaN) would make the conversion undefined.
  const float scaled = value * 255.0f;
  if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
  return static_cast<uint8_t>(static_cast<int32_t>(scaled) & 0xFF);
}

inline GColor MaterialColorFromFloats(const float in[4]) {
  return GColor(MaterialChannelFromFloat(in[0]), MaterialChannelFromFloat(in[1]), MaterialChannelFromFloat(in[2]),
                MaterialChannelFromFloat(in[3]));
}

}  // namespace ORV
