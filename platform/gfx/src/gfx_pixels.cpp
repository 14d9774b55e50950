/*
 * Turns pixel data of many surface formats into rows of four floats and back, and builds smaller
 * mip levels from such floats. DecodeSurface and EncodeSurface look at the format, then either
 * walk 4x4 blocks or go row by row through DecodeRow and EncodeRow. Rows take one of two paths:
 * formats that PackedOf describes by bit fields share one loop, while the other row formats have a
 * case each in a switch. CanDecode and CanEncode tell whether a row path exists, so a new format
 * has to be known to them as well as to the row functions.
 */
#include "gfx_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pl/gfx/device.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace pl::gfx::detail {

namespace {

// NaN fails both range tests and is caught by v != v, giving 0, so the integer cast in ToUnorm
// gets a value in range.
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : (v != v ? 0.0f : v)); }
// Rounds to nearest by adding one half before the cast truncates: 0.5 with max 255 becomes 127.5 +
// 0.5 = 128.
inline uint32_t ToUnorm(float v, uint32_t max) { return static_cast<uint32_t>(Clamp01(v) * static_cast<float>(max) + 0.5f); }
inline float FromUnorm(uint32_t v, uint32_t max) { return static_cast<float>(v) / static_cast<float>(max); }

inline uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Rd32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void Wr16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Wr32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
// Copied with memcpy because p may not be aligned for a float.
inline float RdF(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
inline void WrF(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

// A packed format described by its fields: shift and width of r, g, b, a
// in a little-endian word of `bytes` bytes (width 0: absent).
struct Packed {
  // Also the step from one pixel to the next within a row.
  uint32_t bytes;
  uint8_t rs, rw, gs, gw, bs, bw, as, aw;
  bool luminance;  // r is a luminance spread to r, g, b
};

// Fills *p and returns true for formats made of bit fields in one word. Otherwise *p stays unset
// and the false result sends the row functions to their switch. R5G6B5, for instance, has red at
// shift 11 with width 5, so red is (v >> 11) & 31.
bool PackedOf(Format f, Packed* p) {
  switch (f) {
    case Format::A8R8G8B8: *p = {4, 16, 8, 8, 8, 0, 8, 24, 8, false}; return true;
    case Format::X8R8G8B8: *p = {4, 16, 8, 8, 8, 0, 8, 0, 0, false}; return true;
    case Format::R8G8B8: *p = {3, 16, 8, 8, 8, 0, 8, 0, 0, false}; return true;
    case Format::R5G6B5: *p = {2, 11, 5, 5, 6, 0, 5, 0, 0, false}; return true;
    case Format::X1R5G5B5: *p = {2, 10, 5, 5, 5, 0, 5, 0, 0, false}; return true;
    case Format::A1R5G5B5: *p = {2, 10, 5, 5, 5, 0, 5, 15, 1, false}; return true;
    case Format::A4R4G4B4: *p = {2, 8, 4, 4, 4, 0, 4, 12, 4, false}; return true;
    case Format::X4R4G4B4: *p = {2, 8, 4, 4, 4, 0, 4, 0, 0, false}; return true;
    case Format::R3G3B2: *p = {1, 5, 3, 2, 3, 0, 2, 0, 0, false}; return true;
    case Format::A8R3G3B2: *p = {2, 5, 3, 2, 3, 0, 2, 8, 8, false}; return true;
    case Format::A8: *p = {1, 0, 0, 0, 0, 0, 0, 0, 8, false}; return true;
    case Format::A2B10G10R10: *p = {4, 0, 10, 10, 10, 20, 10, 30, 2, false}; return true;
    case Format::A2R10G10B10: *p = {4, 20, 10, 10, 10, 0, 10, 30, 2, false}; return true;
    case Format::A8B8G8R8: *p = {4, 0, 8, 8, 8, 16, 8, 24, 8, false}; return true;
    case Format::X8B8G8R8: *p = {4, 0, 8, 8, 8, 16, 8, 0, 0, false}; return true;
    case Format::G16R16: *p = {4, 0, 16, 16, 16, 0, 0, 0, 0, false}; return true;
    case Format::L8: *p = {1, 0, 8, 0, 0, 0, 0, 0, 0, true}; return true;
    case Format::P8: *p = {1, 0, 8, 0, 0, 0, 0, 0, 0, true}; return true;  // no palettes: the index as grey
    case Format::A8P8: *p = {2, 0, 8, 0, 0, 0, 0, 8, 8, true}; return true;
    case Format::A8L8: *p = {2, 0, 8, 0, 0, 0, 0, 8, 8, true}; return true;
    case Format::A4L4: *p = {1, 0, 4, 0, 0, 0, 0, 4, 4, true}; return true;
    case Format::L16: *p = {2, 0, 16, 0, 0, 0, 0, 0, 0, true}; return true;
    default: return false;
  }
}

// Assembles n bytes, lowest first. n may be at most 8, as a larger shift would leave the 64-bit
// word.
inline uint64_t RdN(const uint8_t* p, uint32_t n) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}
inline void WrN(uint8_t* p, uint32_t n, uint64_t v) {
  for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// w must not be 0: max would be 0 and the division would give NaN, which is why DecodeRow tests
// the width of a channel that may be absent.
inline float Field(uint64_t v, uint8_t s, uint8_t w) {
  uint32_t max = (1u << w) - 1u;
  return FromUnorm(static_cast<uint32_t>((v >> s) & max), max);
}
// An absent field adds no bits, so EncodeRow can OR the channels together without testing widths.
inline uint64_t PutField(float f, uint8_t s, uint8_t w) {
  if (w == 0) return 0;
  uint32_t max = (1u << w) - 1u;
  return static_cast<uint64_t>(ToUnorm(f, max)) << s;
}

// Picks out the formats served by the switches in DecodeRow and EncodeRow. A16B16G16R16 belongs
// here although it holds normalised integers, not floats.
bool IsFloatFormat(Format f) {
  switch (f) {
    case Format::R16F:
    case Format::G16R16F:
    case Format::A16B16G16R16F:
    case Format::R32F:
    case Format::G32R32F:
    case Format::A32B32G32R32F:
    case Format::A16B16G16R16: return true;
    default: return false;
  }
}

// ---- block compression
void Rgb565(uint16_t c, float* out) {
  // Five-bit channels divide by 31 and the six-bit green by 63, so a full field gives exactly 1.
  out[0] = FromUnorm((c >> 11) & 31, 31);
  out[1] = FromUnorm((c >> 5) & 63, 63);
  out[2] = FromUnorm(c & 31, 31);
}

// Decodes the colour half of a block into 16 pixels of rgba.
void DecodeColorBlock(const uint8_t* b, bool dxt1, float* px) {
  uint16_t c0 = Rd16(b), c1 = Rd16(b + 2);
  float pal[4][4];
  Rgb565(c0, pal[0]);
  Rgb565(c1, pal[1]);
  pal[0][3] = pal[1][3] = 1.0f;
  // The order of the two raw end colours picks the mode. With c0 > c1, or outside DXT1, entries 2
  // and 3 are blends at one and two thirds; otherwise entry 2 is the midpoint and entry 3 is
  // transparent black.
  if (!dxt1 || c0 > c1) {
    for (int i = 0; i < 3; ++i) {
      pal[2][i] = (2.0f * pal[0][i] + pal[1][i]) / 3.0f;
      pal[3][i] = (pal[0][i] + 2.0f * pal[1][i]) / 3.0f;
    }
    pal[2][3] = pal[3][3] = 1.0f;
  } else {
    for (int i = 0; i < 3; ++i) {
      pal[2][i] = (pal[0][i] + pal[1][i]) / 2.0f;
      pal[3][i] = 0.0f;
    }
    pal[2][3] = 1.0f;
    pal[3][3] = 0.0f;
  }
  // Two bits per pixel, pixel 0 in the lowest: pixel 5 takes bits 10 and 11.
  uint32_t bits = Rd32(b + 4);
  for (int i = 0; i < 16; ++i) {
    uint32_t idx = (bits >> (2 * i)) & 3;
    std::memcpy(px + i * 4, pal[idx], sizeof(float) * 4);
  }
}

// A DXT1 block is 8 bytes of colour. The others are 16 bytes, alpha first and colour from byte 8.
// DecodeColorBlock writes alpha 1 into px, so it has to run before the loops that store the real
// alpha.
void DecodeBlock(Format f, const uint8_t* b, float* px) {
  if (f == Format::DXT1) {
    DecodeColorBlock(b, true, px);
    return;
  }
  DecodeColorBlock(b + 8, false, px);
  if (f == Format::DXT2 || f == Format::DXT3) {
    for (int i = 0; i < 16; ++i) {
      // One byte holds two pixels, the even one in the low four bits: pixel 3 comes from the high
      // half of b[1].
      uint32_t a = (b[i / 2] >> ((i & 1) * 4)) & 15;
      px[i * 4 + 3] = FromUnorm(a, 15);
    }
  } else {
    float a0 = FromUnorm(b[0], 255), a1 = FromUnorm(b[1], 255);
    float pal[8];
    pal[0] = a0;
    pal[1] = a1;
    // Here too the order of the end values picks the mode: six blends between them, or four blends
    // plus exact 0 and 1. With ends 255 and 0, pal[2] is 6/7.
    if (b[0] > b[1]) {
      for (int i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1) / 7.0f;
    } else {
      for (int i = 1; i < 5; ++i) pal[i + 1] = ((5 - i) * a0 + i * a1) / 5.0f;
      pal[6] = 0.0f;
      pal[7] = 1.0f;
    }
    // Sixteen indices of 3 bits fill the 48 bits after the two end values.
    uint64_t bits = RdN(b + 2, 6);
    for (int i = 0; i < 16; ++i) px[i * 4 + 3] = pal[(bits >> (3 * i)) & 7];
  }
}

// px holds 16 pixels of four floats, row by row. out receives 8 bytes for DXT1 and 16 for the
// other formats, which is the block size DecodeSurface and EncodeSurface step by.
void EncodeBlock(Format f, const float* px, uint8_t* out) {
  uint8_t rgba[64];
  for (int i = 0; i < 64; ++i) rgba[i] = static_cast<uint8_t>(ToUnorm(px[i], 255));
  if (f == Format::DXT1) {
    // With the alpha argument 0, stb writes one 8-byte colour block and leaves alpha out of it.
    stb_compress_dxt_block(out, rgba, 0, STB_DXT_HIGHQUAL);
  } else if (f == Format::DXT2 || f == Format::DXT3) {
    // Alpha goes from float to 4 bits directly rather than through the 8-bit copy, so it is
    // rounded once. Even pixels land in the low half, as DecodeBlock reads them.
    for (int i = 0; i < 8; ++i) {
      uint32_t lo = ToUnorm(px[(2 * i) * 4 + 3], 15), hi = ToUnorm(px[(2 * i + 1) * 4 + 3], 15);
      out[i] = static_cast<uint8_t>(lo | (hi << 4));
    }
    stb_compress_dxt_block(out + 8, rgba, 0, STB_DXT_HIGHQUAL);
  } else {
    // With the alpha argument 1, stb writes the 8-byte interpolated alpha block and then the
    // colour block, the layout DecodeBlock expects.
    stb_compress_dxt_block(out, rgba, 1, STB_DXT_HIGHQUAL);
  }
}

}  // namespace

// Rebiases the exponent from 127 to 15 and cuts the mantissa from 23 to 10 bits, rounding halves
// away from zero. 1.0f is 0x3F800000: exp becomes 15, the mantissa is 0 and the result is 0x3C00.
uint16_t FloatToHalf(float f) {
  uint32_t x;
  std::memcpy(&x, &f, 4);
  uint32_t sign = (x >> 16) & 0x8000u;
  int32_t exp = static_cast<int32_t>((x >> 23) & 0xFF) - 127 + 15;
  uint32_t mant = x & 0x7FFFFFu;
  // Infinity stays infinity. For NaN a mantissa bit is set explicitly, since a plain shift could
  // drop the payload and turn it into infinity.
  if (((x >> 23) & 0xFF) == 0xFF) return static_cast<uint16_t>(sign | 0x7C00u | (mant ? 0x200u : 0u));
  // Too large for a half: 65536.0f gives exp 31 and becomes infinity.
  if (exp >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
  if (exp <= 0) {
    // Below 2^-25, half the smallest subnormal, the value rounds to a signed zero. Float zeros and
    // subnormals leave here too.
    if (exp < -10) return static_cast<uint16_t>(sign);
    mant |= 0x800000u;
    // The implicit leading one is now explicit and the shift runs from 14 to 24. For 2^-25 it is
    // 24: h is 0, the bit below it is set, and the result rounds up to 1, the smallest subnormal.
    uint32_t shift = static_cast<uint32_t>(14 - exp);
    uint32_t h = mant >> shift;
    if ((mant >> (shift - 1)) & 1u) ++h;
    return static_cast<uint16_t>(sign | h);
  }
  uint32_t h = sign | (static_cast<uint32_t>(exp) << 10) | (mant >> 13);
  // A carry may run from the mantissa into the exponent, which still encodes the right value:
  // 65520.0f gives 0x7BFF + 1 = 0x7C00, infinity.
  if (mant & 0x1000u) ++h;
  return static_cast<uint16_t>(h);
}

float HalfToFloat(uint16_t h) {
  uint32_t sign = (h & 0x8000u) << 16;
  uint32_t exp = (h >> 10) & 31;
  uint32_t mant = h & 0x3FFu;
  uint32_t x;
  if (exp == 0) {
    if (mant == 0) {
      x = sign;
    } else {
      // A subnormal half is a normal float, so the mantissa is shifted until its leading one
      // reaches bit 10 and the exponent drops by e. For mant 0x200 one shift suffices, e is 0 and
      // the exponent field 112 means 2^-15.
      int e = -1;
      do {
        ++e;
        mant <<= 1;
      } while ((mant & 0x400u) == 0);
      x = sign | (static_cast<uint32_t>(127 - 15 - e) << 23) | ((mant & 0x3FFu) << 13);
    }
  } else if (exp == 31) {
    x = sign | 0x7F800000u | (mant << 13);
  } else {
    x = sign | ((exp - 15 + 127) << 23) | (mant << 13);
  }
  float f;
  std::memcpy(&f, &x, 4);
  return f;
}

// False for block-compressed formats, so DecodeSurface deals with those before asking.
bool CanDecode(Format f) {
  Packed p;
  return PackedOf(f, &p) || IsFloatFormat(f);
}
// Palette indices can be shown as grey when decoding, but a colour cannot be turned into an index
// without a palette.
bool CanEncode(Format f) { return CanDecode(f) && f != Format::P8 && f != Format::A8P8; }

void DecodeRow(Format f, const uint8_t* src, uint32_t width, float* out) {
  Packed p;
  if (PackedOf(f, &p)) {
    for (uint32_t x = 0; x < width; ++x, src += p.bytes, out += 4) {
      uint64_t v = RdN(src, p.bytes);
      if (p.luminance) {
        float l = Field(v, p.rs, p.rw);
        out[0] = out[1] = out[2] = l;
      } else {
        out[0] = p.rw ? Field(v, p.rs, p.rw) : 0.0f;
        out[1] = p.gw ? Field(v, p.gs, p.gw) : 0.0f;
        out[2] = p.bw ? Field(v, p.bs, p.bw) : 0.0f;
        if (f == Format::G16R16) out[2] = 1.0f;  // two-channel formats read blue as 1
      }
      out[3] = p.aw ? Field(v, p.as, p.aw) : 1.0f;
    }
    return;
  }
  for (uint32_t x = 0; x < width; ++x, out += 4) {
    // Channels the format lacks stay 1: R16F yields (r, 1, 1, 1).
    out[0] = out[1] = out[2] = 1.0f;
    out[3] = 1.0f;
    switch (f) {
      case Format::R16F: out[0] = HalfToFloat(Rd16(src + x * 2)); break;
      case Format::G16R16F:
        out[0] = HalfToFloat(Rd16(src + x * 4));
        out[1] = HalfToFloat(Rd16(src + x * 4 + 2));
        break;
      case Format::A16B16G16R16F:
        for (int c = 0; c < 4; ++c) out[c] = HalfToFloat(Rd16(src + x * 8 + c * 2));
        break;
      case Format::A16B16G16R16:
        for (int c = 0; c < 4; ++c) out[c] = FromUnorm(Rd16(src + x * 8 + c * 2), 65535);
        break;
      case Format::R32F: out[0] = RdF(src + x * 4); break;
      case Format::G32R32F:
        out[0] = RdF(src + x * 8);
        out[1] = RdF(src + x * 8 + 4);
        break;
      case Format::A32B32G32R32F:
        for (int c = 0; c < 4; ++c) out[c] = RdF(src + x * 16 + c * 4);
        break;
      // Formats without a row decoder come out as opaque black; DecodeSurface turns them away
      // before calling.
      default: out[0] = out[1] = out[2] = 0.0f; break;
    }
  }
}

void EncodeRow(Format f, const float* in, uint32_t width, uint8_t* dst) {
  Packed p;
  if (PackedOf(f, &p)) {
    for (uint32_t x = 0; x < width; ++x, dst += p.bytes, in += 4) {
      uint64_t v = 0;
      if (p.luminance) {
        // The weights add up to 1, so a grey pixel keeps its value. Pure red in L8 gives 0.299 *
        // 255 + 0.5, truncated to 76.
        float l = 0.299f * in[0] + 0.587f * in[1] + 0.114f * in[2];
        v |= PutField(l, p.rs, p.rw);
      } else {
        v |= PutField(in[0], p.rs, p.rw) | PutField(in[1], p.gs, p.gw) | PutField(in[2], p.bs, p.bw);
      }
      v |= PutField(in[3], p.as, p.aw);
      // Unused X bits are written as ones, as a cleared target holds them.
      if (f == Format::X8R8G8B8 || f == Format::X8B8G8R8) v |= 0xFF000000ull;
      if (f == Format::X1R5G5B5) v |= 0x8000ull;
      if (f == Format::X4R4G4B4) v |= 0xF000ull;
      WrN(dst, p.bytes, v);
    }
    return;
  }
  for (uint32_t x = 0; x < width; ++x, in += 4) {
    switch (f) {
      case Format::R16F: Wr16(dst + x * 2, FloatToHalf(in[0])); break;
      case Format::G16R16F:
        Wr16(dst + x * 4, FloatToHalf(in[0]));
        Wr16(dst + x * 4 + 2, FloatToHalf(in[1]));
        break;
      case Format::A16B16G16R16F:
        for (int c = 0; c < 4; ++c) Wr16(dst + x * 8 + c * 2, FloatToHalf(in[c]));
        break;
      case Format::A16B16G16R16:
        for (int c = 0; c < 4; ++c) Wr16(dst + x * 8 + c * 2, ToUnorm(in[c], 65535));
        break;
      case Format::R32F: WrF(dst + x * 4, in[0]); break;
      case Format::G32R32F:
        WrF(dst + x * 8, in[0]);
        WrF(dst + x * 8 + 4, in[1]);
        break;
      case Format::A32B32G32R32F:
        for (int c = 0; c < 4; ++c) WrF(dst + x * 16 + c * 4, in[c]);
        break;
      default: break;
    }
  }
}

bool DecodeSurface(Format f, const uint8_t* src, size_t size, uint32_t pitch, uint32_t w, uint32_t h,
                   std::vector<float>* out) {
  FormatInfo info = GetFormatInfo(f);
  // Sized before the checks, so a false result still leaves w x h zeroed pixels in *out.
  out->assign(static_cast<size_t>(w) * h * 4, 0.0f);
  if (info.compressed) {
    // Partial blocks count as whole ones: a width of 5 needs 2 blocks.
    uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4, bs = f == Format::DXT1 ? 8 : 16;
    if (static_cast<uint64_t>(pitch) < static_cast<uint64_t>(bw) * bs) return false;
    // The last row need not be padded to the full pitch, so only its own bytes are required. The
    // 64-bit arithmetic keeps large pitches from wrapping, and the bh test keeps bh - 1 from doing
    // so.
    if (bh && static_cast<uint64_t>(pitch) * (bh - 1) + static_cast<uint64_t>(bw) * bs > size) return false;
    float px[64];
    for (uint32_t by = 0; by < bh; ++by)
      for (uint32_t bx = 0; bx < bw; ++bx) {
        DecodeBlock(f, src + static_cast<size_t>(by) * pitch + static_cast<size_t>(bx) * bs, px);
        for (uint32_t j = 0; j < 4; ++j)
          for (uint32_t i = 0; i < 4; ++i) {
            uint32_t x = bx * 4 + i, y = by * 4 + j;
            // Drops block pixels beyond the right and bottom edges; 16 bytes are one pixel of four
            // floats.
            if (x < w && y < h) std::memcpy(&(*out)[(static_cast<size_t>(y) * w + x) * 4], px + (j * 4 + i) * 4, 16);
          }
      }
    return true;
  }
  if (!CanDecode(f)) return false;
  uint32_t rowBytes;
  SurfaceLayout(f, w, 1, &rowBytes, nullptr);
  if (pitch < rowBytes) return false;
  if (h && static_cast<uint64_t>(pitch) * (h - 1) + rowBytes > size) return false;
  for (uint32_t y = 0; y < h; ++y) DecodeRow(f, src + static_cast<size_t>(y) * pitch, w, &(*out)[static_cast<size_t>(y) * w * 4]);
  return true;
}

bool EncodeSurface(Format f, const float* rgba, uint32_t w, uint32_t h, uint8_t* dst, uint32_t pitch) {
  FormatInfo info = GetFormatInfo(f);
  if (info.compressed) {
    // With w or h 0 there are no blocks, so the w - 1 and h - 1 below are not evaluated for an
    // empty surface.
    uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4, bs = f == Format::DXT1 ? 8 : 16;
    float px[64];
    for (uint32_t by = 0; by < bh; ++by)
      for (uint32_t bx = 0; bx < bw; ++bx) {
        for (uint32_t j = 0; j < 4; ++j)
          for (uint32_t i = 0; i < 4; ++i) {
            // Pixels beyond the edge repeat the last row and column.
            uint32_t x = std::min(bx * 4 + i, w - 1), y = std::min(by * 4 + j, h - 1);
            std::memcpy(px + (j * 4 + i) * 4, rgba + (static_cast<size_t>(y) * w + x) * 4, 16);
          }
        EncodeBlock(f, px, dst + static_cast<size_t>(by) * pitch + static_cast<size_t>(bx) * bs);
      }
    return true;
  }
  // Must come after the compressed branch, because CanEncode is false for block formats.
  if (!CanEncode(f)) return false;
  for (uint32_t y = 0; y < h; ++y) EncodeRow(f, rgba + static_cast<size_t>(y) * w * 4, w, dst + static_cast<size_t>(y) * pitch);
  return true;
}

bool PackColor(Format f, Color c, uint8_t* out, uint32_t* bytes) {
  if (!CanEncode(f)) return false;
  float px[4] = {FromUnorm((c >> 16) & 255, 255), FromUnorm((c >> 8) & 255, 255), FromUnorm(c & 255, 255),
                 FromUnorm(c >> 24, 255)};
  // Goes through EncodeRow as a one-pixel row, so a cleared pixel gets the same rounding and X
  // bits as an encoded one. Opaque red in R5G6B5 becomes 31 << 11 = 0xF800.
  EncodeRow(f, px, 1, out);
  *bytes = GetFormatInfo(f).bitsPerPixel / 8;
  return true;
}

void Downsample(const std::vector<float>& src, uint32_t w, uint32_t h, uint32_t d, std::vector<float>* dst,
                uint32_t* pnw, uint32_t* pnh, uint32_t* pnd) {
  uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2), nd = std::max(1u, d / 2);
  // dst must not be src: this wipes it before the first read.
  dst->assign(static_cast<size_t>(nw) * nh * nd * 4, 0.0f);
  // A dimension already at 1 contributes one sample instead of two, which keeps reads in range. An
  // 8x1x1 level averages 2 texels per result, not 8. With w = 5, nw is 2 and columns 0 to 3 are
  // read.
  uint32_t fx = w > 1 ? 2 : 1, fy = h > 1 ? 2 : 1, fz = d > 1 ? 2 : 1;
  float scale = 1.0f / static_cast<float>(fx * fy * fz);
  for (uint32_t z = 0; z < nd; ++z)
    for (uint32_t y = 0; y < nh; ++y)
      for (uint32_t x = 0; x < nw; ++x) {
        float acc[4] = {0, 0, 0, 0};
        for (uint32_t k = 0; k < fz; ++k)
          for (uint32_t j = 0; j < fy; ++j)
            for (uint32_t i = 0; i < fx; ++i) {
              size_t s = ((static_cast<size_t>(z * fz + k) * h + (y * fy + j)) * w + (x * fx + i)) * 4;
              for (int c = 0; c < 4; ++c) acc[c] += src[s + c];
            }
        size_t o = ((static_cast<size_t>(z) * nh + y) * nw + x) * 4;
        for (int c = 0; c < 4; ++c) (*dst)[o + c] = acc[c] * scale;
      }
  *pnw = nw;
  *pnh = nh;
  *pnd = nd;
}

}  // namespace pl::gfx::detail
