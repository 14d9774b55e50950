#include <gtest/gtest.h>

#include <cmath>

#include "libs/physics/PhysicsMath.h"

namespace {

TEST(FastTrig, ExactAtZero) {
  EXPECT_EQ(Physics::FastCos(0.0f), 1.0f);
  EXPECT_EQ(Physics::FastSin(0.0f), 0.0f);
}

TEST(FastTrig, OddQuotientsReduceAwayFromZero) {
  const float pi = 3.14159265f;
  // 1.5 pi folds to -0.5 pi and -1.5 pi to 0.5 pi.
  EXPECT_NEAR(Physics::FastSin(1.5f * pi), -1.0f, 1e-6f);
  EXPECT_NEAR(Physics::FastSin(-1.5f * pi), 1.0f, 1e-6f);
  EXPECT_NEAR(Physics::FastCos(1.5f * pi), 0.0f, 1e-6f);
}

TEST(FastTrig, CloseToLibraryOverManyTurns) {
  // The series runs over the whole of (-pi, pi), so it is least accurate
  // near +-pi (a few 1e-5); near 0 it is exact to a few units in the last
  // place.
  for (float a = -40.0f; a <= 40.0f; a += 0.0137f) {
    const float r = std::remainder(a, 6.2831853f);
    const float tol = std::fabs(r) < 1.5f ? 2e-7f + 1e-7f * std::fabs(a) : 3e-5f;
    ASSERT_NEAR(Physics::FastSin(a), std::sin(a), tol) << a;
    ASSERT_NEAR(Physics::FastCos(a), std::cos(a), tol) << a;
  }
}

TEST(FastTrig, HugeAndNonFiniteArgumentsAreDefined) {
  // Quotients beyond 32 bits must not truncate out of range.
  EXPECT_LE(std::fabs(Physics::FastSin(1e20f)), 1.0f);
  EXPECT_LE(std::fabs(Physics::FastCos(-3e12f)), 1.0f);
  EXPECT_TRUE(std::isnan(Physics::FastSin(INFINITY)));
  EXPECT_TRUE(std::isnan(Physics::FastCos(NAN)));
}

TEST(Ran0, MaskSeedGivesZeroThenMovesOn) {
  int32_t seed = 123459876;
  EXPECT_EQ(Ran0(seed), 0.0f);
  EXPECT_EQ(seed, 123459875);
  const float next = Ran0(seed);
  EXPECT_GT(next, 0.0f);
}

TEST(Ran0, KnownSequenceAndBound) {
  // Park-Miller steps from seed 1 (after the mask): 16807, 282475249, ...
  int32_t seed = 1 ^ 123459876;
  EXPECT_EQ(Ran0(seed), static_cast<float>(16807) * 4.656612873077393e-10f * 0.9998999834060669f);
  EXPECT_EQ(seed, 16807 ^ 123459876);
  float top = 0.0f;
  for (int i = 0; i < 200000; ++i) {
    const float v = Ran0(seed);
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 0.9999f);
    top = std::max(top, v);
  }
  EXPECT_GT(top, 0.99f);
}

TEST(TerrainTables, PriorityAndRumble) {
  const int expected[20] = {3, 6, 8, 15, 16, 10, 11, 12, 13, 14, 4, 9, 7, 0, 1, 2, 5, 17, 3, 6};
  for (uint32_t t = 0; t < 20; ++t) EXPECT_EQ(Physics::GetTerrainPriority(t), expected[t]) << t;
  EXPECT_EQ(Physics::GetTerrainPriority(20), -1);
  EXPECT_EQ(Physics::GetTerrainPriority(0xFFFFFFFFu), -1);
  int rumble = 0;
  for (uint32_t t = 0; t < 40; ++t) rumble += Physics::IsRumbleTerrain(t);
  EXPECT_EQ(rumble, 5);
  EXPECT_TRUE(Physics::IsRumbleTerrain(0) && Physics::IsRumbleTerrain(10) && Physics::IsRumbleTerrain(14) &&
              Physics::IsRumbleTerrain(16) && Physics::IsRumbleTerrain(17));
}

TEST(TimeStep, OneSharedValue) {
  float* a = Physics::GetTimeStep();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, Physics::GetTimeStep());
  *a = 1.0f / 120.0f;
  EXPECT_EQ(*Physics::GetTimeStep(), 1.0f / 120.0f);
}

}  // namespace
