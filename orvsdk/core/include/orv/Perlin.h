// Gradient noise in one to four dimensions and octave sums of it, on fixed
// tables so that the same input gives the same value on every machine.
#pragma once

#include <array>
#include <cstdint>

#include "orv/OrvExport.h"

namespace ORV {

struct SPerlinGradient {
  float x, y, z, w;
};

// A permutation of 0..4095, then the same again, so an index up to 8190
// needs no wrapping.
ORV_API extern const std::array<int32_t, 8192> g_aPerlinPermutation;
// Gradient components in (-1, 1), not normalised; the second half repeats
// the first.
ORV_API extern const std::array<SPerlinGradient, 8192> g_aPerlinGradients;

// Noise in [0, 1]; exactly 0.5 at integer coordinates; period 4096 in every
// coordinate.
ORV_API float G_perlin_noise_1d(float x);
ORV_API float G_perlin_noise_2d(float x, float y);
ORV_API float G_perlin_noise_3d(float x, float y, float z);
ORV_API float G_perlin_noise_4d(float x, float y, float z, float w);

// Sum of octaves: each octave doubles the coordinates and scales the
// amplitude by persistence.
ORV_API float G_turbulence_1d(float x, int32_t octaves, float persistence);
ORV_API float G_turbulence_2d(float x, float y, int32_t octaves, float persistence);
ORV_API float G_turbulence_3d(float x, float y, float z, int32_t octaves, float persistence);
ORV_API float G_turbulence_4d(float x, float y, float z, float w, int32_t octaves, float persistence);

// The octave sum divided by the sum of the amplitudes, back in [0, 1].
ORV_API float G_norm_turb_1d(float x, int32_t octaves, float persistence);
ORV_API float G_norm_turb_2d(float x, float y, int32_t octaves, float persistence);
ORV_API float G_norm_turb_3d(float x, float y, float z, int32_t octaves, float persistence);
ORV_API float G_norm_turb_4d(float x, float y, float z, float w, int32_t octaves, float persistence);

}  // namespace ORV
