// Cubic equation solver, gradient noise and turbulence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "orv/Cubic.h"
#include "orv/Perlin.h"

using namespace ORV;

// Rows hold a, b, c, d of a x^3 + b x^2 + c x + d, so zero leading coefficients turn a row into a
// quadratic, a linear equation or a bare constant, which has no roots. Repeated roots are counted
// as often as they occur: x^3 = 0 must return 3. A tolerance of 0 asks for exact equality.
TEST(MathCubic, RootTable) {
  struct Case {
    const char* what;
    float a, b, c, d;
    int count;
    std::vector<float> roots;  // in any order
    float tolerance;
  } cases[] = {
      {"no equation", 0, 0, 0, 5, 0, {}, 0},
      {"linear", 0, 0, 2, -4, 1, {2}, 0},
      {"quadratic, two roots", 0, 1, -3, 2, 2, {1, 2}, 1e-6f},
      {"quadratic, double root", 0, 1, -2, 1, 2, {1, 1}, 1e-6f},
      {"x^3 = 0", 1, 0, 0, 0, 3, {0, 0, 0}, 0},
      {"roots 1, 2, 3", 1, -6, 11, -6, 3, {1, 2, 3}, 1e-5f},
      {"x^3 - 1", 1, 0, 0, -1, 1, {1}, 1e-6f},
      {"double root 1, single 2", 1, -4, 5, -2, 3, {1, 1, 2}, 1e-3f},
      {"scaled, mixed signs", 2, 1, -5, 2, 3, {1, -2, 0.5f}, 1e-5f},
      {"negative roots (refined)", 1, 6, 11, 6, 3, {-1, -2, -3}, 1e-5f},
      {"one real root", 1, 0, 1, 1, 1, {-0.6823278f}, 1e-6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The filler 99 is no root in the table, so a slot that is counted but not written shows up as
    // a mismatch.
    float roots[3] = {99, 99, 99};
    const int n = SolveCubicEquation(c.a, c.b, c.c, c.d, roots);
    // A wrong count has to stop the test here, because n also bounds the indexing of want below.
    ASSERT_EQ(c.count, n);
    std::vector<float> got(roots, roots + n);
    std::vector<float> want = c.roots;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    for (int i = 0; i < n; ++i) {
      if (c.tolerance == 0)
        EXPECT_EQ(want[i], got[i]);
      else
        EXPECT_NEAR(want[i], got[i], c.tolerance);
    }
  }
}

// A return of 0 does not mean the output is untouched: slot 0 gets the real part and slot 1 the
// size of the imaginary part. Callers must go by the count before they read the slots as roots.
TEST(MathCubic, QuadraticWithoutRealRootsLeavesComplexParts) {
  float roots[3] = {99, 99, 99};
  // x^2 - 2x + 5: 1 +- 2i
  EXPECT_EQ(0, SolveCubicEquation(0, 1, -2, 5, roots));
  EXPECT_FLOAT_EQ(1.0f, roots[0]);
  EXPECT_FLOAT_EQ(2.0f, roots[1]);
}

TEST(MathCubic, RootsSolveTheEquationAcrossARange) {
  // Key-frame style use: every reported root satisfies the equation.
  for (int i = 0; i < 40; ++i) {
    // a runs from 0.5 to 1.1 and so is not zero; a true cubic has at least one real root, which is
    // why n >= 1 can be demanded for every i.
    const float a = 0.5f + 0.1f * static_cast<float>(i % 7);
    const float b = -1.5f + 0.2f * static_cast<float>(i % 5);
    const float c = 0.3f * static_cast<float>(i % 3);
    const float d = -0.25f * static_cast<float>(i % 4) + 0.05f;
    float roots[3];
    const int n = SolveCubicEquation(a, b, c, d, roots);
    ASSERT_GE(n, 1);
    for (int k = 0; k < n; ++k) {
      // Working in double keeps rounding in this check from hiding or adding error. The bound
      // applies to the residual, not to the distance from the exact root.
      const double x = roots[k];
      ASSERT_TRUE(std::isfinite(roots[k]));
      EXPECT_NEAR(0.0, ((a * x + b) * x + c) * x + d, 2e-3) << "case " << i << " root " << k;
    }
  }
}

// Both tables hold 8192 entries whose second half repeats the first, so a sum of a permutation
// value and a lattice number below 4096 can be used as an index without wrapping.
TEST(MathPerlin, TablesArePermutationsAndBoundedGradients) {
  const int32_t head[8] = {106, 2117, 2282, 2348, 2848, 650, 2190, 3304};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(head[i], g_aPerlinPermutation[i]);
  std::vector<bool> seen(4096, false);
  for (int i = 0; i < 4096; ++i) {
    const int32_t v = g_aPerlinPermutation[i];
    // v indexes seen, so it must be in range first. 4096 values in range without a duplicate make
    // a full permutation.
    ASSERT_TRUE(v >= 0 && v < 4096);
    EXPECT_FALSE(seen[v]) << v;
    seen[v] = true;
    EXPECT_EQ(v, g_aPerlinPermutation[4096 + i]);
    const SPerlinGradient& g = g_aPerlinGradients[i];
    for (float c : {g.x, g.y, g.z, g.w}) ASSERT_TRUE(c > -1.0f && c < 1.0f);
    EXPECT_EQ(0, std::memcmp(&g, &g_aPerlinGradients[4096 + i], sizeof(g)));
  }
  EXPECT_FLOAT_EQ(-0.2481f, g_aPerlinGradients[0].x);
  EXPECT_FLOAT_EQ(-0.5586f, g_aPerlinGradients[0].y);
  EXPECT_FLOAT_EQ(-0.0497f, g_aPerlinGradients[0].z);
  EXPECT_FLOAT_EQ(-0.3950f, g_aPerlinGradients[0].w);
}

// At a lattice point the offset is 0, so its gradient product is 0 and the blend weight is 0 too;
// (0 + 1) * 0.5 gives exactly 0.5. The table length makes the noise repeat every 4096 units.
TEST(MathPerlin, HalfAtIntegersAndPeriodic) {
  const float ints[] = {0, 1, -1, 17, -4096, 4095, 123456, -7777777};
  for (float i : ints) {
    EXPECT_EQ(0.5f, G_perlin_noise_1d(i));
    EXPECT_EQ(0.5f, G_perlin_noise_2d(i, -i));
    EXPECT_EQ(0.5f, G_perlin_noise_3d(i, 3, i));
    EXPECT_EQ(0.5f, G_perlin_noise_4d(2, i, i, -5));
  }
  // Coordinates chosen so that adding 4096 is exact.
  const float xs[] = {0.25f, 1.5f, -3.75f, 100.125f};
  for (float x : xs) {
    // For x = 100.125 this gives y = 50.4375, still a short binary fraction, so the shifted
    // coordinates keep their fractional parts and the results can be compared exactly.
    const float y = x * 0.5f + 0.375f;
    EXPECT_EQ(G_perlin_noise_1d(x), G_perlin_noise_1d(x + 4096));
    EXPECT_EQ(G_perlin_noise_2d(x, y), G_perlin_noise_2d(x - 4096, y + 4096));
    EXPECT_EQ(G_perlin_noise_3d(x, y, -x), G_perlin_noise_3d(x, y + 4096, -x - 4096));
    EXPECT_EQ(G_perlin_noise_4d(x, y, -x, y), G_perlin_noise_4d(x + 4096, y, -x, y - 4096));
  }
  // Huge and non-finite inputs do not crash.
  EXPECT_EQ(0.5f, G_perlin_noise_1d(3.0e30f));
  (void)G_perlin_noise_2d(NAN, 1.5f);
  (void)G_perlin_noise_3d(INFINITY, 0.5f, 0.5f);
}

// The expected values are worked out by hand from the tables and compared with EXPECT_EQ, so
// regrouping the floating-point operations in the noise functions can break this test even when
// the formula stays the same.
TEST(MathPerlin, FollowsTheLatticeScheme) {
  const auto& P = g_aPerlinPermutation;
  const auto& G = g_aPerlinGradients;
  auto blend = [](float t, float a, float b) { return a + t * (b - a); };
  auto curve = [](float r) { return r * r * (3.0f - 2.0f * r); };
  // 1D at x = 1.25: lattice 1 and 2, no permutation.
  {
    const float r0 = 0.25f, r1 = -0.75f;
    const float u = G[1].x * r0, v = G[2].x * r1;
    EXPECT_EQ((blend(curve(r0), u, v) + 1.0f) * 0.5f, G_perlin_noise_1d(1.25f));
  }
  // 2D at (-0.5, 2.75): bx0 = 4095 (wraps), bx1 = 0, by0 = 2, by1 = 3.
  {
    const float rx0 = 0.5f, rx1 = -0.5f, ry0 = 0.75f, ry1 = -0.25f;
    // Only x goes through the permutation in 2D; the y lattice number is then added to index the
    // gradients. With P[0] = 106, corner (0, 2) reads G[108].
    const int i = P[4095], j = P[0];
    auto dot = [&](int k, float rx, float ry) { return G[k].x * rx + G[k].y * ry; };
    const float a = blend(curve(rx0), dot(i + 2, rx0, ry0), dot(j + 2, rx1, ry0));
    const float b = blend(curve(rx0), dot(i + 3, rx0, ry1), dot(j + 3, rx1, ry1));
    EXPECT_EQ((blend(curve(ry0), a, b) + 1.0f) * 0.5f, G_perlin_noise_2d(-0.5f, 2.75f));
  }
}

TEST(MathPerlin, RangeAndContinuity) {
  float lo = 1, hi = 0;
  for (int i = 0; i < 400; ++i) {
    const float x = static_cast<float>(i) * 0.137f - 20.0f;
    const float y = static_cast<float>(i % 17) * 0.31f;
    const float vals[4] = {G_perlin_noise_1d(x), G_perlin_noise_2d(x, y), G_perlin_noise_3d(x, y, x * 0.5f),
                           G_perlin_noise_4d(y, x, -x, 0.7f * y)};
    for (float v : vals) {
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // A step of 0.001 may move the value by at most 0.005, so a jump where x crosses into the next
    // lattice cell would be caught.
    EXPECT_NEAR(G_perlin_noise_3d(x, y, 1.3f), G_perlin_noise_3d(x + 1e-3f, y, 1.3f), 5e-3f);
  }
  // A constant 0.5 would pass the range and continuity checks; these two bounds demand real
  // variation.
  EXPECT_LT(lo, 0.4f);
  EXPECT_GT(hi, 0.6f);
}

TEST(MathPerlin, TurbulenceSumsOctaves) {
  const float x = 3.3f, y = -1.7f, z = 0.45f, w = 8.2f;
  EXPECT_EQ(G_perlin_noise_2d(x, y), G_turbulence_2d(x, y, 1, 0.5f));
  EXPECT_EQ(G_perlin_noise_2d(x, y), G_turbulence_2d(x, y, 0, 0.5f));
  // Octave k samples at 2^k times the coordinates and is weighted by the factor to the power k,
  // with the first octave at full weight.
  EXPECT_EQ(G_perlin_noise_3d(x, y, z) + G_perlin_noise_3d(2 * x, 2 * y, 2 * z) * 0.6f,
            G_turbulence_3d(x, y, z, 2, 0.6f));
  EXPECT_EQ(G_perlin_noise_4d(x, y, z, w) + G_perlin_noise_4d(2 * x, 2 * y, 2 * z, 2 * w) * 0.5f +
                G_perlin_noise_4d(4 * x, 4 * y, 4 * z, 4 * w) * 0.25f,
            G_turbulence_4d(x, y, z, w, 3, 0.5f));

  const float t2 = G_turbulence_2d(x, y, 3, 0.5f);
  // The three octave weights 1 + 0.5 + 0.25 add up to 7/4, hence the scale 4/7. The product is
  // taken in double and rounded once to match bit for bit.
  EXPECT_EQ(static_cast<float>(static_cast<double>(t2) * (4.0 / 7.0)), G_norm_turb_2d(x, y, 3, 0.5f));
  // With a factor of 1 the closed form of the geometric sum would be 0/0, so the divisor here is
  // the octave count.
  EXPECT_EQ(G_turbulence_1d(x, 4, 1.0f) / 4.0f, G_norm_turb_1d(x, 4, 1.0f));
  EXPECT_EQ(G_perlin_noise_1d(x), G_norm_turb_1d(x, 1, 0.3f));
  EXPECT_EQ(G_turbulence_3d(x, y, z, 1, 2.0f), G_norm_turb_3d(x, y, z, 1, 2.0f));
  for (int octaves = 1; octaves <= 6; ++octaves) {
    const float n = G_norm_turb_4d(x, y, z, w, octaves, 0.7f);
    EXPECT_GE(n, 0.0f);
    EXPECT_LE(n, 1.0f);
  }
}
