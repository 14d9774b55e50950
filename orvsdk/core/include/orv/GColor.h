// 32-bit colour. In memory byte 0 is blue, 1 green, 2 red and 3 alpha, so the
// word read as a little-endian integer is 0xAARRGGBB.
#pragma once

#include <bit>
#include <cstdint>

#include "orv/OrvExport.h"

namespace ORV {

static_assert(std::endian::native == std::endian::little, "GColor assumes a little-endian machine");

// How the constructor with a format packs its (red, green, blue, alpha)
// arguments, named by the 32-bit value from the most significant byte down.
enum eCOLORFORMAT {
  COLORFORMAT_ABGR = 0,
  COLORFORMAT_ARGB = 1,
  COLORFORMAT_RGBA = 2,
  COLORFORMAT_BGRA = 3,
};

// The byte views, each named by the 32-bit value from the most significant
// byte down (members listed in memory order).
struct S_DWORDCOLOR { uint32_t color; };
struct S_ARGBCOLOR { uint8_t b, g, r, a; };
struct S_RGBACOLOR { uint8_t a, b, g, r; };
struct S_ABGRCOLOR { uint8_t r, g, b, a; };
struct S_BGRACOLOR { uint8_t a, r, g, b; };

union ORV_API GColor {
  uint32_t m_dwColor;
  S_DWORDCOLOR m_dw;
  S_ARGBCOLOR m_argb;
  S_RGBACOLOR m_rgba;
  S_ABGRCOLOR m_abgr;
  S_BGRACOLOR m_bgra;

  GColor() = default;
  constexpr explicit GColor(uint32_t value) : m_dwColor(value) {}
  constexpr GColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
      : m_dwColor(Pack(alpha, red, green, blue)) {}
  constexpr GColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, eCOLORFORMAT format)
      : m_dwColor(format == COLORFORMAT_ABGR   ? Pack(alpha, blue, green, red)
                  : format == COLORFORMAT_RGBA ? Pack(red, green, blue, alpha)
                  : format == COLORFORMAT_BGRA ? Pack(blue, green, red, alpha)
                                               : Pack(alpha, red, green, blue)) {}

  // The channel accessors read the fixed byte positions whatever format
  // built the value.
  uint8_t& GetBlue() { return reinterpret_cast<uint8_t*>(&m_dwColor)[0]; }
  uint8_t& GetGreen() { return reinterpret_cast<uint8_t*>(&m_dwColor)[1]; }
  uint8_t& GetRed() { return reinterpret_cast<uint8_t*>(&m_dwColor)[2]; }
  uint8_t& GetAlpha() { return reinterpret_cast<uint8_t*>(&m_dwColor)[3]; }
  const uint8_t& GetBlue() const { return reinterpret_cast<const uint8_t*>(&m_dwColor)[0]; }
  const uint8_t& GetGreen() const { return reinterpret_cast<const uint8_t*>(&m_dwColor)[1]; }
  const uint8_t& GetRed() const { return reinterpret_cast<const uint8_t*>(&m_dwColor)[2]; }
  const uint8_t& GetAlpha() const { return reinterpret_cast<const uint8_t*>(&m_dwColor)[3]; }
  uint32_t& Get() { return m_dwColor; }
  const uint32_t& Get() const { return m_dwColor; }

  void SetBlue(uint8_t v) { GetBlue() = v; }
  void SetGreen(uint8_t v) { GetGreen() = v; }
  void SetRed(uint8_t v) { GetRed() = v; }
  void SetAlpha(uint8_t v) { GetAlpha() = v; }

  bool operator==(const GColor& c) const { return m_dwColor == c.m_dwColor; }
  bool operator!=(const GColor& c) const { return m_dwColor != c.m_dwColor; }

 private:
  static constexpr uint32_t Pack(uint8_t b3, uint8_t b2, uint8_t b1, uint8_t b0) {
    return (uint32_t(b3) << 24) | (uint32_t(b2) << 16) | (uint32_t(b1) << 8) | uint32_t(b0);
  }
};

static_assert(sizeof(GColor) == 4);

}  // namespace ORV
