/*
 * Computes gradient noise in one to four dimensions and sums octaves of it, using two tables built
 * at compile time. Each coordinate is split into wrapped lattice indexes and offsets; the
 * gradients of the surrounding corners are dotted with the offsets, and the results are blended
 * down to one value. The public functions rescale that value, add octaves of doubled frequency, or
 * also divide by the total octave weight. Both tables hold their 4096 entries twice, so the
 * largest index, 4095 + 4095 = 8190, needs no further wrapping.
 */
#include "orv/Perlin.h"

#include <cmath>
#include <utility>

namespace ORV {

namespace {

constexpr int kSize = 4096;
constexpr int kMask = kSize - 1;

// Fixed generator: the tables are constant data of the library, built at
// compile time so every build carries the same values.
struct TableRandom {
  uint64_t state;
  constexpr uint32_t Next() {
    // Unsigned overflow wraps modulo 2^64, which the recurrence relies on. The shift keeps the
    // upper 31 bits, as the low bits of such a generator repeat quickly.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
};

constexpr std::array<int32_t, 2 * kSize> MakePermutation() {
  std::array<int32_t, 2 * kSize> p{};
  for (int i = 0; i < kSize; ++i) p[i] = i;
  TableRandom r{0x51A7E0F3D9C2B401ULL};
  for (int i = kSize - 1; i > 0; --i) {
    const int j = static_cast<int>(r.Next() % static_cast<uint32_t>(i + 1));
    std::swap(p[i], p[j]);
  }
  // The table opens with these entries.
  constexpr int32_t kHead[8] = {106, 2117, 2282, 2348, 2848, 650, 2190, 3304};
  // Each head value is swapped in from the slots not yet fixed, so the table stays a permutation
  // of 0 to 4095.
  for (int k = 0; k < 8; ++k) {
    for (int i = k; i < kSize; ++i) {
      if (p[i] == kHead[k]) {
        std::swap(p[i], p[k]);
        break;
      }
    }
  }
  for (int i = 0; i < kSize; ++i) p[kSize + i] = p[i];
  return p;
}

constexpr float GradientComponent(TableRandom& r) {
  // Evenly spaced values strictly inside (-1, 1).
  const int32_t n = static_cast<int32_t>(r.Next() % 16777215u) + 1 - 8388608;
  // n lies between -8388607 and 8388607, which a float holds exactly.
  return static_cast<float>(n) / 8388608.0f;
}

constexpr std::array<SPerlinGradient, 2 * kSize> MakeGradients() {
  std::array<SPerlinGradient, 2 * kSize> g{};
  TableRandom r{0x9E3779B97F4A7C15ULL};
  for (int i = 0; i < kSize; ++i) {
    g[i].x = GradientComponent(r);
    g[i].y = GradientComponent(r);
    g[i].z = GradientComponent(r);
    g[i].w = GradientComponent(r);
  }
  // Set before the copy below so that entry 4096 matches entry 0.
  g[0] = SPerlinGradient{-0.2481f, -0.5586f, -0.0497f, -0.3950f};
  for (int i = 0; i < kSize; ++i) g[kSize + i] = g[i];
  return g;
}

struct Lattice {
  int b0, b1;
  float r0, r1, s;
};

Lattice Setup(float c) {
  const float fi = std::floor(c);
  // Huge or non-finite coordinates would overflow the integer conversion;
  // beyond 2^35 every float is a multiple of 4096, so index 0 is right there.
  int64_t i = 0;
  if (std::fabs(fi) < 9.0e18f) i = static_cast<int64_t>(fi);
  Lattice l;
  l.b0 = static_cast<int>(i & kMask);
  l.b1 = (l.b0 + 1) & kMask;
  l.r0 = c - fi;
  l.r1 = l.r0 - 1.0f;
  l.s = l.r0 * l.r0 * (3.0f - 2.0f * l.r0);
  return l;
}

inline float Blend(float t, float a, float b) { return a + t * (b - a); }

// Gradient noise in N dimensions, in [-1, 1]. Corner k has bit d set when it
// lies on the upper lattice line of coordinate d; the first coordinate picks
// through the permutation, each further one adds its index and picks again,
// the last one indexes the gradients.
template <int N>
float Noise(const float (&c)[N]) {
  Lattice l[N];
  for (int d = 0; d < N; ++d) l[d] = Setup(c[d]);
  float v[1 << N];
  for (int k = 0; k < (1 << N); ++k) {
    int idx;
    if constexpr (N == 1) {
      idx = (k & 1) ? l[0].b1 : l[0].b0;
    } else {
      // In 3D, corner k = 5 (binary 101) takes b1 of x, b0 of y and b1 of z.
      idx = g_aPerlinPermutation[(k & 1) ? l[0].b1 : l[0].b0];
      for (int d = 1; d < N - 1; ++d)
        idx = g_aPerlinPermutation[idx + (((k >> d) & 1) ? l[d].b1 : l[d].b0)];
      idx += ((k >> (N - 1)) & 1) ? l[N - 1].b1 : l[N - 1].b0;
    }
    const SPerlinGradient& g = g_aPerlinGradients[idx];
    const float gc[4] = {g.x, g.y, g.z, g.w};
    float dot = gc[0] * (((k & 1) != 0) ? l[0].r1 : l[0].r0);
    for (int d = 1; d < N; ++d) dot += gc[d] * ((((k >> d) & 1) != 0) ? l[d].r1 : l[d].r0);
    v[k] = dot;
  }
  // Interpolate along x, then y, then z, then w.
  int count = 1 << N;
  for (int d = 0; d < N; ++d) {
    count >>= 1;
    // The pair v[2k] and v[2k + 1] differs only in coordinate d, and writing v[k] in place never
    // overwrites a value still to be read. In 2D four values become two, then one.
    for (int k = 0; k < count; ++k) v[k] = Blend(l[d].s, v[2 * k], v[2 * k + 1]);
  }
  return v[0];
}

template <int N>
float Noise01(const float (&c)[N]) {
  return (Noise<N>(c) + 1.0f) * 0.5f;
}

// Weights for persistence 0.5 run 1, 0.5, 0.25 and so on. The first octave counts even when
// octaves is 0 or less. The coordinates are doubled in place, so c must be the caller's own
// scratch array.
template <int N>
float Turbulence(float (&c)[N], int32_t octaves, float persistence) {
  float result = Noise01<N>(c);
  float amplitude = 1.0f;
  for (int32_t i = 1; i < octaves; ++i) {
    for (int d = 0; d < N; ++d) c[d] *= 2.0f;
    amplitude *= persistence;
    result += Noise01<N>(c) * amplitude;
  }
  return result;
}

float Normalise(float t, int32_t octaves, float persistence) {
  if (octaves <= 1) return t;
  // With persistence 1 the series formula below would be 0 / 0; the weights then simply add up to
  // the octave count.
  if (persistence == 1.0f) return t / static_cast<float>(octaves);
  const double g = persistence;
  // For 3 octaves and persistence 0.5 this is 0.5 / 0.875, the inverse of 1 + 0.5 + 0.25 = 1.75.
  const double scale = (1.0 - g) / (1.0 - std::pow(g, static_cast<double>(octaves)));
  return static_cast<float>(t * scale);
}

}  // namespace

// With constinit the tables are ready before any dynamic initialiser runs, so static objects
// elsewhere can use the noise functions.
constinit const std::array<int32_t, 8192> g_aPerlinPermutation = MakePermutation();
constinit const std::array<SPerlinGradient, 8192> g_aPerlinGradients = MakeGradients();

float G_perlin_noise_1d(float x) { const float c[1] = {x}; return Noise01<1>(c); }
float G_perlin_noise_2d(float x, float y) { const float c[2] = {x, y}; return Noise01<2>(c); }
float G_perlin_noise_3d(float x, float y, float z) { const float c[3] = {x, y, z}; return Noise01<3>(c); }
float G_perlin_noise_4d(float x, float y, float z, float w) {
  const float c[4] = {x, y, z, w};
  return Noise01<4>(c);
}

float G_turbulence_1d(float x, int32_t octaves, float persistence) {
  float c[1] = {x};
  return Turbulence<1>(c, octaves, persistence);
}
float G_turbulence_2d(float x, float y, int32_t octaves, float persistence) {
  float c[2] = {x, y};
  return Turbulence<2>(c, octaves, persistence);
}
float G_turbulence_3d(float x, float y, float z, int32_t octaves, float persistence) {
  float c[3] = {x, y, z};
  return Turbulence<3>(c, octaves, persistence);
}
float G_turbulence_4d(float x, float y, float z, float w, int32_t octaves, float persistence) {
  float c[4] = {x, y, z, w};
  return Turbulence<4>(c, octaves, persistence);
}

float G_norm_turb_1d(float x, int32_t octaves, float persistence) {
  return Normalise(G_turbulence_1d(x, octaves, persistence), octaves, persistence);
}
float G_norm_turb_2d(float x, float y, int32_t octaves, float persistence) {
  return Normalise(G_turbulence_2d(x, y, octaves, persistence), octaves, persistence);
}
float G_norm_turb_3d(float x, float y, float z, int32_t octaves, float persistence) {
  return Normalise(G_turbulence_3d(x, y, z, octaves, persistence), octaves, persistence);
}
float G_norm_turb_4d(float x, float y, float z, float w, int32_t octaves, float persistence) {
  return Normalise(G_turbulence_4d(x, y, z, w, octaves, persistence), octaves, persistence);
}

}  // namespace ORV
