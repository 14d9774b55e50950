/*
 * Converts vertex components between their stored form and 32-bit integers or floats, and works
 * out vertex sizes. Templates produce a getter and a setter for each base kind and component
 * count, and g_VBDeclTypeInfoTable lists them so that a type number is directly its index. Callers
 * fetch an entry through GetVertexTypeInfo and call its functions; ComputeVertexSize uses only the
 * size and alignment. Values pass through memcpy, so neither side needs to be aligned.
 */
#include "engine/render/VertexFormat.h"

#include <cmath>
#include <cstring>

namespace ORV {

namespace {

// ---- integer kinds: one int32 per component
template <class Stored, unsigned N>
void GetInt(const void* stored, void* out) {
  const auto* s = static_cast<const uint8_t*>(stored);
  auto* o = static_cast<uint8_t*>(out);
  for (unsigned i = 0; i < N; ++i) {
    Stored v;
    std::memcpy(&v, s + i * sizeof(Stored), sizeof v);
    // Widening follows the stored type: the byte 0xFF becomes -1 as int8_t and 255 as uint8_t.
    const int32_t wide = static_cast<int32_t>(v);
    std::memcpy(o + i * 4, &wide, 4);
  }
}

template <class Stored, unsigned N>
void SetInt(void* stored, const void* in) {
  // Unlike the normalised setters this one does not saturate: 300 written to a uint8_t component
  // stores 44.
  auto* s = static_cast<uint8_t*>(stored);
  const auto* p = static_cast<const uint8_t*>(in);
  for (unsigned i = 0; i < N; ++i) {
    int32_t wide;
    std::memcpy(&wide, p + i * 4, 4);
    // Keeps the low bits (modular conversion).
    const Stored v = static_cast<Stored>(static_cast<uint32_t>(wide));
    std::memcpy(s + i * sizeof(Stored), &v, sizeof v);
  }
}

// ---- normalised kinds: one float per component
// x * scale truncated toward zero and saturated to [lo, hi]; NaN gives 0.
inline int32_t ScaleSaturate(float x, float scale, int32_t lo, int32_t hi) {
  // NaN must leave first, as it would fail both comparisons below and reach the integer cast,
  // which is undefined for it. The limits are tested as floats for the same reason, so infinities
  // and huge values saturate before the cast. With scale 128, 0.5 gives 64, -0.3 gives -38 and 1.0
  // gives 128, saturated to 127.
  if (std::isnan(x)) return 0;
  const float v = std::trunc(x * scale);
  if (v <= static_cast<float>(lo)) return lo;
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int32_t>(v);
}

// Declared without a body, so a normalised kind over another stored type does not compile until
// its range is given.
template <class Stored>
struct NormRange;
template <>
struct NormRange<int8_t> {
  // The scales are powers of two, so dividing an 8- or 16-bit value by them is exact in a float
  // and a value read and written back is unchanged.
  static constexpr float kScale = 128.0f;
  static constexpr int32_t kLo = -128, kHi = 127;
};
template <>
struct NormRange<uint8_t> {
  static constexpr float kScale = 256.0f;
  static constexpr int32_t kLo = 0, kHi = 255;
};
template <>
struct NormRange<int16_t> {
  static constexpr float kScale = 32768.0f;
  static constexpr int32_t kLo = -32768, kHi = 32767;
};
template <>
struct NormRange<uint16_t> {
  static constexpr float kScale = 65536.0f;
  static constexpr int32_t kLo = 0, kHi = 65535;
};

template <class Stored, unsigned N>
void GetNorm(const void* stored, void* out) {
  const auto* s = static_cast<const uint8_t*>(stored);
  auto* o = static_cast<uint8_t*>(out);
  for (unsigned i = 0; i < N; ++i) {
    Stored v;
    std::memcpy(&v, s + i * sizeof(Stored), sizeof v);
    // An unsigned kind never reads as 1.0: the byte 255 gives 255 / 256 = 0.99609375.
    const float f = static_cast<float>(v) / NormRange<Stored>::kScale;
    std::memcpy(o + i * 4, &f, 4);
  }
}

template <class Stored, unsigned N>
void SetNorm(void* stored, const void* in) {
  auto* s = static_cast<uint8_t*>(stored);
  const auto* p = static_cast<const uint8_t*>(in);
  for (unsigned i = 0; i < N; ++i) {
    float f;
    std::memcpy(&f, p + i * 4, 4);
    const Stored v = static_cast<Stored>(
        ScaleSaturate(f, NormRange<Stored>::kScale, NormRange<Stored>::kLo, NormRange<Stored>::kHi));
    std::memcpy(s + i * sizeof(Stored), &v, sizeof v);
  }
}

// ---- floats
template <unsigned N>
void GetFloat(const void* stored, void* out) {
  std::memcpy(out, stored, N * 4);
}
template <unsigned N>
void SetFloat(void* stored, const void* in) {
  std::memcpy(stored, in, N * 4);
}

// The opaque types get these instead of null pointers, so a table entry can be called without a
// test; the destination keeps what it held.
void NoGet(const void*, void*) {}
void NoSet(void*, const void*) {}

// ---- packed colour: bytes B, G, R, A <-> floats R, G, B, A
void GetColor(const void* stored, void* out) {
  uint8_t b[4];
  std::memcpy(b, stored, 4);
  // Writes 16 bytes although the table entry counts one component, so output space must not be
  // sized from the component count here.
  const float f[4] = {b[2] / 255.0f, b[1] / 255.0f, b[0] / 255.0f, b[3] / 255.0f};
  std::memcpy(out, f, sizeof f);
}
void SetColor(void* stored, const void* in) {
  float f[4];
  std::memcpy(f, in, sizeof f);
  const uint32_t r = static_cast<uint32_t>(ScaleSaturate(f[0], 255.0f, 0, 255));
  const uint32_t g = static_cast<uint32_t>(ScaleSaturate(f[1], 255.0f, 0, 255));
  const uint32_t b = static_cast<uint32_t>(ScaleSaturate(f[2], 255.0f, 0, 255));
  const uint32_t a = static_cast<uint32_t>(ScaleSaturate(f[3], 255.0f, 0, 255));
  // On a little-endian machine this word lies in memory as B, G, R, A, the order GetColor reads.
  // Red 1, green 0.5, blue 0, alpha 1 packs to 0xFFFF7F00, since 127.5 truncates to 127.
  const uint32_t packed = (a << 24) | (r << 16) | (g << 8) | b;
  std::memcpy(stored, &packed, 4);
}

template <class Stored, unsigned N>
constexpr SVertexTypeInfo IntEntry() {
  // Alignment is that of one component, not of the whole value: three int16_t give size 6 and
  // alignment 2.
  return {N, static_cast<uint32_t>(N * sizeof(Stored)), static_cast<uint32_t>(sizeof(Stored)), &GetInt<Stored, N>,
          &SetInt<Stored, N>};
}
template <class Stored, unsigned N>
constexpr SVertexTypeInfo NormEntry() {
  return {N, static_cast<uint32_t>(N * sizeof(Stored)), static_cast<uint32_t>(sizeof(Stored)), &GetNorm<Stored, N>,
          &SetNorm<Stored, N>};
}
template <unsigned N>
constexpr SVertexTypeInfo FloatEntry() {
  return {N, N * 4u, 4u, &GetFloat<N>, &SetFloat<N>};
}

// Expands to eight entries with 1 to 8 components, matching kind * 8 + count - 1.
// DECLTYPE_SHORT4N, 67, thus lands on the fourth entry of the row starting at 64.
#define ORV_KIND8(Entry, Stored)                                                                              \
  Entry<Stored, 1>(), Entry<Stored, 2>(), Entry<Stored, 3>(), Entry<Stored, 4>(), Entry<Stored, 5>(),        \
      Entry<Stored, 6>(), Entry<Stored, 7>(), Entry<Stored, 8>()

}  // namespace

// Rows must not be moved or removed, as every later type number would then select the wrong
// converters.
const SVertexTypeInfo g_VBDeclTypeInfoTable[kDeclTypeCount] = {
    ORV_KIND8(IntEntry, int8_t),     // 0..7
    ORV_KIND8(IntEntry, uint8_t),    // 8..15
    ORV_KIND8(IntEntry, int16_t),    // 16..23
    ORV_KIND8(IntEntry, uint16_t),   // 24..31
    ORV_KIND8(IntEntry, int32_t),    // 32..39
    ORV_KIND8(IntEntry, int32_t),    // 40..47: unsigned 32-bit, the same bits
    ORV_KIND8(NormEntry, int8_t),    // 48..55
    ORV_KIND8(NormEntry, uint8_t),   // 56..63
    ORV_KIND8(NormEntry, int16_t),   // 64..71
    ORV_KIND8(NormEntry, uint16_t),  // 72..79
    FloatEntry<1>(), FloatEntry<2>(), FloatEntry<3>(), FloatEntry<4>(), FloatEntry<5>(), FloatEntry<6>(),
    FloatEntry<7>(), FloatEntry<8>(),  // 80..87
    {1, 2, 2, &NoGet, &NoSet},         // 88
    {1, 2, 2, &NoGet, &NoSet},         // 89
    {1, 2, 2, &NoGet, &NoSet},         // 90
    {1, 4, 4, &GetColor, &SetColor},   // 91
};

#undef ORV_KIND8

unsigned ComputeVertexSize(const SVertexElement* elements) {
  if (!elements) return 0;
  unsigned end = 0, alignment = 0;
  for (unsigned i = 0; i < kMaxVertexElementsExamined && !elements[i].IsEnd(); ++i) {
    const SVertexTypeInfo* info = GetVertexTypeInfo(elements[i].type);
    if (!info) continue;
    // Taking the furthest end rather than a sum allows elements in any order, with gaps or
    // overlaps.
    const unsigned last = elements[i].offset + info->size;
    if (last > end) end = last;
    if (info->alignment > alignment) alignment = info->alignment;
  }
  // No element had a known type, so end is 0 too; returning here avoids a division by zero.
  if (alignment == 0) return end;
  // A FLOAT1 at offset 0 and a UBYTE1 at offset 4 end at 5 with alignment 4, so the size is (5 +
  // 3) / 4 * 4 = 8.
  return (end + alignment - 1) / alignment * alignment;
}

unsigned CountVertexElements(const SVertexElement* elements) {
  if (!elements) return 0;
  // This walk has no limit of its own, so the list must contain the end marker.
  unsigned n = 0;
  while (!elements[n].IsEnd()) ++n;
  return n;
}

}  // namespace ORV
