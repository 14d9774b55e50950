// Little-endian field helpers: the bytes they lay down and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "orv/LittleEndian.h"

using namespace ORV::le;

namespace {

TEST(LittleEndian, IntegersLowByteFirst) {
  // Four different bytes in 0x04030201 reveal any wrong order, while 0x80000000 and 0xFFFFFFFF
  // test the top bit.
  const struct {
    uint32_t value;
    uint8_t bytes[4];
  } words[] = {
      {0x00000000u, {0x00, 0x00, 0x00, 0x00}},
      {0x04030201u, {0x01, 0x02, 0x03, 0x04}},
      {0x80000000u, {0x00, 0x00, 0x00, 0x80}},
      {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : words) {
    uint8_t out[4] = {};
    PutU32(out, c.value);
    EXPECT_EQ(std::memcmp(out, c.bytes, 4), 0) << std::hex << c.value;
    EXPECT_EQ(GetU32(c.bytes), c.value);
  }
  const struct {
    int16_t value;
    uint8_t bytes[2];
  } shorts[] = {{0, {0x00, 0x00}}, {0x0201, {0x01, 0x02}}, {-1, {0xFF, 0xFF}}, {-32768, {0x00, 0x80}}};
  for (const auto& c : shorts) {
    uint8_t out[2] = {};
    PutS16(out, c.value);
    EXPECT_EQ(std::memcmp(out, c.bytes, 2), 0) << c.value;
    EXPECT_EQ(GetS16(c.bytes), c.value);
    // The same two bytes are read without a sign: FF FF gives -1 as signed and 65535 as unsigned,
    // and 00 80 gives -32768 and 32768.
    EXPECT_EQ(GetU16(c.bytes), static_cast<uint16_t>(c.value));
  }
}

TEST(LittleEndian, FloatsKeepTheirBitPattern) {
  const struct {
    float value;
    uint8_t bytes[4];
  } cases[] = {
      {1.0f, {0x00, 0x00, 0x80, 0x3F}},
      {-2.5f, {0x00, 0x00, 0x20, 0xC0}},
      {-0.0f, {0x00, 0x00, 0x00, 0x80}},
  };
  for (const auto& c : cases) {
    uint8_t out[4] = {};
    PutF32(out, c.value);
    EXPECT_EQ(std::memcmp(out, c.bytes, 4), 0) << c.value;
    const float back = GetF32(c.bytes);
    EXPECT_EQ(back, c.value);
    // Needed for the last case, because -0.0f compares equal to 0.0f and a lost sign would pass
    // the check above.
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
  }
  // These bytes form 0x7FC00001, a quiet NaN with its lowest bit set. A NaN is not equal even to
  // itself, so the round trip is compared as bytes.
  const uint8_t quietNan[4] = {0x01, 0x00, 0xC0, 0x7F};
  uint8_t out[4] = {};
  PutF32(out, GetF32(quietNan));
  EXPECT_EQ(std::memcmp(out, quietNan, 4), 0);
}

}  // namespace
