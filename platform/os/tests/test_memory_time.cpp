// Aligned blocks, the environment and clocks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "pl/memory.h"
#include "pl/environment.h"
#include "pl/time.h"

namespace {

using namespace pl;

// An address is aligned when it divides by a without remainder.
bool Aligned(const void* p, size_t a) { return reinterpret_cast<uintptr_t>(p) % a == 0; }

TEST(AlignedMemory, ReallocKeepsContentsAndAlignment) {
  for (size_t alignment : {16u, 64u, 4096u}) {
    auto* p = static_cast<unsigned char*>(AlignedMalloc(100, alignment));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned(p, alignment));
    EXPECT_EQ(AlignedSize(p), 100u);
    // Multiplying by 7 gives 100 different byte values, since 7 shares no factor with 256: index
    // 37 gives 259, stored as 3. Contents copied from a shifted start would therefore be noticed.
    for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i * 7);

    // Growing this much will usually move the block. The new one needs its own alignment, and the
    // old bytes must arrive at its aligned start.
    p = static_cast<unsigned char*>(AlignedRealloc(p, 100000, alignment));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned(p, alignment));
    EXPECT_EQ(AlignedSize(p), 100000u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7)) << i;
    std::memset(p + 100, 0xAB, 100000 - 100);  // the whole new size is usable

    // Shrinking keeps the part that still fits, here the first 40 bytes, and keeps the alignment.
    p = static_cast<unsigned char*>(AlignedRealloc(p, 40, alignment));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned(p, alignment));
    for (int i = 0; i < 40; ++i) ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7)) << i;
    AlignedFree(p);
  }
}

TEST(AlignedMemory, EdgeCases) {
  void* p = AlignedRealloc(nullptr, 24, 32);  // null takes a fresh block
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Aligned(p, 32));
  // The block is gone after this call, so p must not be freed again.
  EXPECT_EQ(AlignedRealloc(p, 0, 32), nullptr);  // size 0 frees
  EXPECT_EQ(AlignedMalloc(16, 24), nullptr);     // not a power of two
  // Adding 16 to this size wraps round to 7. An allocator that did not check the sum would hand
  // out a tiny block for a huge request.
  EXPECT_EQ(AlignedMalloc(SIZE_MAX - 8, 16), nullptr);
  AlignedFree(nullptr);
  EXPECT_EQ(AlignedSize(nullptr), 0u);
}

TEST(Environment, CopiesOnlyWhatFits) {
  setenv("PL_TEST_VALUE", "allocator.so", 1);
  char buffer[32];
  size_t length = 0;
  EXPECT_TRUE(GetEnv("PL_TEST_VALUE", buffer, sizeof(buffer), &length));
  EXPECT_STREQ(buffer, "allocator.so");
  EXPECT_EQ(length, 12u);
  // The text has 12 characters and needs 13 bytes with its terminator. The call fails but still
  // reports 12, which tells the caller how large a buffer to bring.
  char small[12];  // one short for the terminator
  EXPECT_FALSE(GetEnv("PL_TEST_VALUE", small, sizeof(small), &length));
  EXPECT_EQ(length, 12u);
  unsetenv("PL_TEST_VALUE");
  EXPECT_FALSE(GetEnv("PL_TEST_VALUE", buffer, sizeof(buffer), &length));
  // A length of 0 after a failure means the variable is not set; a buffer that was too small
  // reports the length it needed.
  EXPECT_EQ(length, 0u);
}

TEST(Environment, SetEnvSetsReplacesAndRemoves) {
  char buffer[32];
  size_t length = 0;
  ASSERT_TRUE(SetEnv("PL_TEST_SET", "disk"));
  EXPECT_TRUE(GetEnv("PL_TEST_SET", buffer, sizeof(buffer), &length));
  EXPECT_STREQ(buffer, "disk");
  ASSERT_TRUE(SetEnv("PL_TEST_SET", "dummy"));
  EXPECT_TRUE(GetEnv("PL_TEST_SET", buffer, sizeof(buffer), &length));
  EXPECT_STREQ(buffer, "dummy");
  // A null value removes the variable, unlike an empty string.
  ASSERT_TRUE(SetEnv("PL_TEST_SET", nullptr));
  EXPECT_FALSE(GetEnv("PL_TEST_SET", buffer, sizeof(buffer), &length));
  // The environment stores "NAME=value", so a name that is empty or holds "=" cannot be kept and
  // is refused.
  for (const char* bad : {"", "A=B"}) EXPECT_FALSE(SetEnv(bad, "x")) << bad;
  EXPECT_FALSE(SetEnv(nullptr, "x"));
}

TEST(Clock, CounterAndCalendar) {
  // The counter ticks in nanoseconds, a billion to the second.
  EXPECT_EQ(PerfFrequency(), 1000000000);
  int64_t a = PerfCounter();
  int64_t b = PerfCounter();
  // Two readings may be equal, but the counter must not run backwards.
  EXPECT_GE(b, a);

  // The calendar time is taken between two Unix readings, so it must agree with one of them even
  // when the second changes in between.
  int64_t before = UnixTime();
  SystemTime t;
  GetSystemTimeUtc(&t);
  int64_t after = UnixTime();
  EXPECT_LT(t.milliseconds, 1000);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_LE(t.second, 59);
  // Same second of the day as the Unix clock (allowing for a tick between).
  int64_t secondOfDay = t.hour * 3600 + t.minute * 60 + t.second;
  // A day has 86400 seconds, so the remainder is the time of day: 3661 is 01:01:01.
  bool matches = secondOfDay == before % 86400 || secondOfDay == after % 86400;
  EXPECT_TRUE(matches);
  // 1970-01-01 was a Thursday.
  bool weekday = t.dayOfWeek == (before / 86400 + 4) % 7 || t.dayOfWeek == (after / 86400 + 4) % 7;
  // Days count from 0 for Sunday: day 0 gives 4, a Thursday, and day 3 gives (3 + 4) % 7 = 0, a
  // Sunday.
  EXPECT_TRUE(weekday);
}

}  // namespace
