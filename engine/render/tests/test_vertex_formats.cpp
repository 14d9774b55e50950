// Vertex layouts: vertex sizes and the converters of the stored types.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexFormat.h"

namespace ORV {
namespace {

// Checks the arithmetic and converters behind vertex layouts, without a buffer or device.
// ComputeVertexSize walks an element list up to its end marker, while g_VBDeclTypeInfoTable,
// indexed by declaration type, holds each type's shape and its get and set functions. The
// functions convert between stored bytes and 32-bit components, floats for normalised and packed
// colour types and integers for plain integer types. GetOneFloat and SetOneFloat pass a single
// value through one table entry.
TEST(VertexFormatTest, VertexSizeRaisesTheEndToTheLargestAlignment) {
  EXPECT_EQ(36u, ComputeVertexSize(CDX9VertexBufferUVCNXYZ::GetFormatElements()));
  const SVertexElement offsetFloat3[] = {{2, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, kVertexElementEnd};
  EXPECT_EQ(16u, ComputeVertexSize(offsetFloat3));  // 14 raised to 16
  const SVertexElement bytes[] = {{0, DECLTYPE_UBYTE1 + 2, DECLUSAGE_COLOR, 0}, kVertexElementEnd};
  // Adding 2 to the one-component type gives its three-component form. Byte alignment adds no
  // padding, so the size stays 3.
  EXPECT_EQ(3u, ComputeVertexSize(bytes));
  EXPECT_EQ(0u, ComputeVertexSize(nullptr));
  // A type outside the table counts for nothing.
  const SVertexElement unknown[] = {{200, 150, DECLUSAGE_POSITION, 0}, {0, DECLTYPE_FLOAT1, 3, 0}, kVertexElementEnd};
  // Had the unknown element at offset 200 counted, the size would be at least 200; only the 4-byte
  // float remains.
  EXPECT_EQ(4u, ComputeVertexSize(unknown));
}

// For the sampled types up to 88, type % 8 + 1 is the component count: 35 gives 4 components,
// which at 4 bytes each take 16. Types 90 and 91 do not follow that pattern.
TEST(VertexFormatTest, TableShapes) {
  struct Case {
    unsigned type, components, size, alignment;
  } cases[] = {{0, 1, 1, 1},   {7, 8, 8, 1},   {19, 4, 8, 2},  {31, 8, 16, 2}, {35, 4, 16, 4}, {47, 8, 32, 4},
               {48, 1, 1, 1},  {65, 2, 4, 2},  {67, 4, 8, 2},  {79, 8, 16, 2}, {82, 3, 12, 4}, {87, 8, 32, 4},
               {88, 1, 2, 2},  {90, 1, 2, 2},  {91, 1, 4, 4}};
  for (const Case& c : cases) {
    // The cases share the same checks, so the trace tells which type failed.
    SCOPED_TRACE(c.type);
    const SVertexTypeInfo* info = GetVertexTypeInfo(c.type);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(c.components, info->components);
    EXPECT_EQ(c.size, info->size);
    EXPECT_EQ(c.alignment, info->alignment);
  }
  EXPECT_EQ(nullptr, GetVertexTypeInfo(92));
  EXPECT_EQ(nullptr, GetVertexTypeInfo(DECLTYPE_UNUSED));
}

// Indexes the table directly, so the type must be a valid one. The output has room for eight
// components, the largest count in the table cases.
float GetOneFloat(unsigned type, const void* stored) {
  float out[8] = {};
  g_VBDeclTypeInfoTable[type].get(stored, out);
  return out[0];
}

// Stored must be as wide as the stored type, or set would write past it. Components after the
// first are passed as zero.
template <class Stored>
Stored SetOneFloat(unsigned type, float value) {
  Stored stored{};
  const float in[8] = {value};
  g_VBDeclTypeInfoTable[type].set(&stored, in);
  return stored;
}

// The scale is 32768 both ways: 0.5 becomes 16384 and -8192 reads as -0.25. The lowest value,
// -32768, is exactly -1.
TEST(VertexFormatTest, NormalisedSigned16BitValues) {
  EXPECT_EQ(-32768, SetOneFloat<int16_t>(DECLTYPE_SHORT1N, -1.0f));
  EXPECT_EQ(16384, SetOneFloat<int16_t>(DECLTYPE_SHORT1N, 0.5f));
  EXPECT_EQ(-8192, SetOneFloat<int16_t>(DECLTYPE_SHORT1N, -0.25f));
  const int16_t most = -32768;
  EXPECT_EQ(-1.0f, GetOneFloat(DECLTYPE_SHORT1N, &most));
  const int16_t quarter = -8192;
  EXPECT_EQ(-0.25f, GetOneFloat(DECLTYPE_SHORT1N, &quarter));
}

// Values just past a normalised kind's range saturate instead of wrapping.
TEST(VertexFormatTest, NormalisedSettersSaturate) {
  // 1.0 x 32768 is one more than an int16_t can hold, so it stops at 32767. The 8-bit and unsigned
  // kinds meet the same limit at 1.0.
  EXPECT_EQ(32767, SetOneFloat<int16_t>(DECLTYPE_SHORT1N, 1.0f));
  EXPECT_EQ(-32768, SetOneFloat<int16_t>(DECLTYPE_SHORT1N, -3.0f));
  EXPECT_EQ(127, SetOneFloat<int8_t>(DECLTYPE_BYTE1N, 1.0f));
  EXPECT_EQ(65535, SetOneFloat<uint16_t>(DECLTYPE_USHORT1N, 1.0f));
  EXPECT_EQ(0, SetOneFloat<uint16_t>(DECLTYPE_USHORT1N, -0.5f));
  EXPECT_EQ(255, SetOneFloat<uint8_t>(DECLTYPE_UBYTE1N, 1.0f));
  // NaN has no integer value and fails range comparisons, so zero is its defined result.
  EXPECT_EQ(0, SetOneFloat<int16_t>(DECLTYPE_SHORT1N, __builtin_nanf("")));
}

// The unsigned byte scale is 256, so 255 reads slightly below 1 and 0.25 stores as 64. Signed
// bytes use 128, which makes -64 read as -0.5.
TEST(VertexFormatTest, NormalisedUnsigned8BitReadsOver256) {
  const uint8_t half = 128, top = 255;
  EXPECT_EQ(0.5f, GetOneFloat(DECLTYPE_UBYTE1N, &half));
  EXPECT_EQ(255.0f / 256.0f, GetOneFloat(DECLTYPE_UBYTE1N, &top));
  EXPECT_EQ(64, SetOneFloat<uint8_t>(DECLTYPE_UBYTE1N, 0.25f));
  const int8_t neg = -64;
  EXPECT_EQ(-0.5f, GetOneFloat(DECLTYPE_BYTE1N, &neg));
}

// Getters widen by sign or by zero: byte FF is -1 as signed and 255 as unsigned. Setters drop the
// high bits instead of saturating, so 0x12345 stores as 0x2345 and -2 as 0xFFFE.
TEST(VertexFormatTest, IntegerKindsExtendAndKeepTheLowBits) {
  const uint8_t bytes[2] = {0xFF, 0x80};
  int32_t out[8] = {};
  g_VBDeclTypeInfoTable[DECLTYPE_BYTE1 + 1].get(bytes, out);
  EXPECT_EQ(-1, out[0]);
  EXPECT_EQ(-128, out[1]);
  g_VBDeclTypeInfoTable[DECLTYPE_UBYTE1 + 1].get(bytes, out);
  EXPECT_EQ(255, out[0]);
  EXPECT_EQ(128, out[1]);
  const int32_t in[2] = {0x12345, -2};
  uint16_t shorts[2] = {};
  g_VBDeclTypeInfoTable[DECLTYPE_USHORT1 + 1].set(shorts, in);
  EXPECT_EQ(0x2345, shorts[0]);
  EXPECT_EQ(0xFFFE, shorts[1]);
}

// Packed colour divides by 255, unlike the normalised byte type, so 64 reads as 0.251 and a full
// channel as exactly 1. The getter also reorders the stored ARGB into red, green, blue, alpha.
TEST(VertexFormatTest, PackedColourReadsRedGreenBlueAlpha) {
  const uint32_t argb = 0x80FF4000u;  // alpha 128, red 255, green 64, blue 0
  float rgba[4] = {};
  g_VBDeclTypeInfoTable[DECLTYPE_D3DCOLOR].get(&argb, rgba);
  EXPECT_FLOAT_EQ(1.0f, rgba[0]);
  EXPECT_NEAR(0.251f, rgba[1], 0.0005f);
  EXPECT_FLOAT_EQ(0.0f, rgba[2]);
  EXPECT_NEAR(0.502f, rgba[3], 0.0005f);
  uint32_t back = 0;
  g_VBDeclTypeInfoTable[DECLTYPE_D3DCOLOR].set(&back, rgba);
  EXPECT_EQ(argb, back);
  // Every byte value survives the round trip through floats.
  for (unsigned v = 0; v < 256; ++v) {
    // v / 255 x 255 may land just under v in float, so a setter that merely truncated could lose
    // one. The alpha of 1.5 must saturate to FF rather than spill over.
    const float in[4] = {v / 255.0f, 0.0f, 0.0f, 1.5f};
    g_VBDeclTypeInfoTable[DECLTYPE_D3DCOLOR].set(&back, in);
    ASSERT_EQ(0xFF000000u | (v << 16), back) << v;
  }
}

}  // namespace
}  // namespace ORV
