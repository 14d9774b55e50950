/*
 * Finds the real roots of a cubic polynomial in closed form, falling back to the quadratic or
 * linear formula when the leading coefficient is exactly zero. A true cubic is divided by that
 * coefficient, and its discriminant then selects one real root, repeated roots or three distinct
 * ones. Newton steps polish results that are small or nearly repeated.
 */
#include "orv/Cubic.h"

#include <algorithm>
#include <cmath>

namespace ORV {

namespace {

constexpr float kEps6 = 1e-6f;
constexpr float kEps8 = 1e-8f;
constexpr float kQuadEps = 2.3841858e-7f;  // 2^-22
constexpr float kThird = 0.33333334f;
constexpr float kTwoOver27 = 0.074074075f;
constexpr float kSqrt3 = 1.7320508f;

// pow gives NaN for a negative base with a fractional exponent, so the sign is taken off and put
// back.
float Cbrt(float x) {
  const float r = std::pow(std::fabs(x), kThird);
  return x < 0.0f ? -r : r;
}

int SolveQuadratic(float qa, float qb, float qc, float* roots) {
  if (std::fabs(qa) < kEps6) {
    if (std::fabs(qb) < kEps6) return 0;
    roots[0] = -qc / qb;
    return 1;
  }
  const float disc = qb * qb - 4.0f * qa * qc;
  if (disc > kQuadEps) {
    float s = std::sqrt(disc);
    if (qb < 0.0f) s = -s;
    // Giving s the sign of qb avoids subtracting nearly equal numbers. For x^2 - 3x + 2, s is -1
    // and t is 2, giving the roots 2 and 1.
    const float t = -0.5f * (qb + s);
    roots[0] = t / qa;
    roots[1] = qc / t;
    return 2;
  }
  if (std::fabs(disc) <= kQuadEps) {
    roots[0] = roots[1] = -qb / (2.0f * qa);
    return 2;
  }
  // With no real roots the result is 0, but the array still receives the real and imaginary parts
  // of the complex pair.
  roots[0] = -qb / (2.0f * qa);
  roots[1] = std::sqrt(-disc) / (2.0f * qa);
  return 0;
}

// Two Newton steps on x^3 + A x^2 + B x + C. A flat spot (zero slope) ends
// the refinement instead of dividing by zero.
float Refine(float x, float A, float B, float C) {
  for (int i = 0; i < 2; ++i) {
    const float slope = B + x * (2.0f * A + 3.0f * x);
    if (std::fabs(slope) <= kEps8) break;
    x = x - (C + x * (B + x * (A + x))) / slope;
  }
  return x;
}

// x^3 + A x^2 + B x + C = 0; returns the discriminant D.
float SolveNormalisedCubic(float A, float B, float C, float* roots) {
  if (B == 0.0f && C == 0.0f) {
    roots[0] = -A;
    roots[1] = roots[2] = 0.0f;
    return 0.0f;
  }
  // Substituting x = y - A/3 removes the square term and leaves y^3 + p y + q. Subtracting s later
  // undoes the shift.
  const float p = B - A * A * kThird;
  const float q = C + A * (A * A * kTwoOver27 - B * kThird);
  const float h = q / 2.0f;
  const float p3 = p * kThird;
  float D = p3 * p3 * p3 + h * h;
  const float s = A * kThird;

  if (D > kEps8) {
    const float r = std::sqrt(D);
    // Only roots[0] is written on this path.
    roots[0] = Cbrt(-h - r) + Cbrt(r - h) - s;
    return D;
  }
  if (std::fabs(D) <= kEps8) {
    D = 0.0f;
    const float t = Cbrt(-h);
    roots[0] = 2.0f * t - s;
    roots[1] = roots[2] = -t - s;
    if (std::fabs(h) <= kEps6) {
      float x = roots[0];
      for (int i = 0; i < 2; ++i) {
        const float slope = B + x * (2.0f * A + 3.0f * x);
        if (std::fabs(slope) <= kEps8) {
          roots[0] = roots[1] = roots[2] = -s;
          return D;
        }
        x = x - (C + x * (B + x * (A + x))) / slope;
      }
      roots[0] = x;
      // The three roots sum to -A, so the refined one fixes the equal pair.
      roots[1] = roots[2] = -(A + x) / 2.0f;
    }
    return D;
  }
  // Three distinct real roots.
  const float ap3 = std::fabs(p3);
  const float m3 = std::sqrt(ap3 * ap3 * ap3);
  // Rounding can push the cosine a hair outside [-1, 1]; acos would give NaN.
  const float theta = std::acos(std::clamp(-h / m3, -1.0f, 1.0f)) * kThird;
  const float m = std::pow(m3, kThird);
  // For x^3 - 6x^2 + 11x - 6, mc and ms are both 0.5 and s is -2, which gives 3, 1, 2: the roots
  // are not sorted.
  const float mc = m * std::cos(theta);
  const float ms = kSqrt3 * m * std::sin(theta);
  roots[0] = 2.0f * mc - s;
  roots[1] = -mc - ms - s;
  roots[2] = ms - mc - s;
  if (m3 <= kEps6 || roots[0] <= kEps6 || roots[1] <= kEps6 || roots[2] <= kEps6) {
    for (int i = 0; i < 3; ++i) roots[i] = Refine(roots[i], A, B, C);
  }
  return D;
}

}  // namespace

// The array needs room for three values. Repeated roots count separately, so a cubic returns 1 or
// 3.
int SolveCubicEquation(float a, float b, float c, float d, float* roots) {
  if (a == 0.0f) return SolveQuadratic(b, c, d, roots);
  const float D = SolveNormalisedCubic(b / a, c / a, d / a, roots);
  return D > 0.0f ? 1 : 3;
}

}  // namespace ORV
