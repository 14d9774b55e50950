#include "libs/physics/PhysicsMath.h"

#include <cmath>

#include "libs/physics/PhysicsReport.h"

namespace Physics {

namespace {

// pi as a single-precision value, used in double arithmetic.
constexpr double kPiF = 3.1415927410125732;

constexpr double C4 = 0.0416666679084301;
constexpr double C6 = 0.0013888889225199819;
constexpr double C8 = 2.4801587642286904e-05;
constexpr double C10 = 2.7557314297155244e-07;
constexpr double C12 = 2.087572337217125e-09;
constexpr double C14 = 1.135964759757524e-11;

constexpr double S3 = 0.1666666716337204;
constexpr double S5 = 0.008333333767950535;
constexpr double S7 = 0.00019841270113829523;
constexpr double S9 = 2.7557314297155244e-06;
constexpr double S11 = 2.5050759688838298e-08;
constexpr double S13 = 1.5896910177115586e-10;

// Brings x into (-pi, pi] by an even multiple of pi. Quotients beyond the
// 32-bit range are first folded by an exact fmod over 2 pi so that the
// truncation below stays defined; NaN and infinities come back as NaN.
bool Reduce(float x, float& r) {
  double q = static_cast<double>(x) / kPiF;
  if (!(std::fabs(q) < 2147483646.0)) {
    if (!std::isfinite(x)) {
      r = std::nanf("");
      return false;
    }
    x = static_cast<float>(std::fmod(static_cast<double>(x), 2.0 * kPiF));
    q = static_cast<double>(x) / kPiF;
  }
  int32_t n = static_cast<int32_t>(q);
  if (n & 1) n += (n >= 0) ? 1 : -1;
  r = static_cast<float>(static_cast<double>(x) - static_cast<double>(static_cast<float>(n)) * kPiF);
  return true;
}

}  // namespace

float FastCos(float x) {
  float r;
  if (!Reduce(x, r)) return r;
  const double u = static_cast<float>(static_cast<double>(r) * r);
  const double p = static_cast<float>((((((C12 - C14 * u) * u - C10) * u + C8) * u - C6) * u + C4) * u);
  return static_cast<float>(1.0 - (0.5 * u - u * p));
}

float FastSin(float x) {
  float r;
  if (!Reduce(x, r)) return r;
  const double u = static_cast<float>(static_cast<double>(r) * r);
  const double q = static_cast<float>((((S13 * u - S11) * u + S9) * u - S7) * u + S5);
  const double t = static_cast<float>(u * r);
  return static_cast<float>(r + (q * u - S3) * t);
}

float* GetTimeStep() {
  // Static storage: the value lives for the whole process and its creation
  // cannot fail.
  static float s_fTimeStep = 0.0f;
  return &s_fTimeStep;
}

int GetTerrainPriority(uint32_t type) {
  static const int8_t kPriority[20] = {3, 6, 8, 15, 16, 10, 11, 12, 13, 14, 4, 9, 7, 0, 1, 2, 5, 17, 3, 6};
  if (type >= 20) {
    Report("i_eTerrainIndex < 20", "Physics::GetTerrainPriority", "invalid i_eTerrainIndex");
    return -1;
  }
  return kPriority[type];
}

bool IsRumbleTerrain(uint32_t type) {
  return type == 0 || type == 10 || type == 14 || type == 16 || type == 17;
}

}  // namespace Physics

float Ran0(int32_t& seed) {
  constexpr int32_t kMask = 123459876;
  seed ^= kMask;
  const int32_t k = seed / 127773;
  seed = 16807 * (seed - k * 127773) - 2836 * k;
  if (seed < 0) seed += 2147483647;
  const float value = static_cast<float>(seed) * 4.656612873077393e-10f;
  seed ^= kMask;
  if (seed == kMask) seed = kMask - 1;
  return value * 0.9998999834060669f;
}
