// Per-frame math costs: matrix products and inverses for the transform
// hierarchy, quaternion interpolation for animation.
#include <benchmark/benchmark.h>

#include "orv/GEuler.h"
#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"

using namespace ORV;

namespace {

GMatrix MakeMatrix(float seed) {
  GMatrix m;
  m.BuildSRT(GVector3(1.0f + seed, 0.5f, 2.0f), GQuaternion(seed, 0.3f, -0.7f, EulerRadFlag),
             GVector3(seed * 10.0f, -3.0f, 4.0f));
  return m;
}

void BM_MatrixMultiply(benchmark::State& state) {
  GMatrix a = MakeMatrix(0.1f);
  const GMatrix b = MakeMatrix(0.2f);
  for (auto _ : state) {
    // Makes the compiler assume a may have changed, so the product cannot be computed once and
    // moved out of the loop; a is non-const for this.
    benchmark::DoNotOptimize(a);
    GMatrix r = a * b;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInverse(benchmark::State& state) {
  GMatrix a = MakeMatrix(0.3f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    GMatrix inv;
    // The return value and inv are both consumed, so neither result can be dropped as unused.
    benchmark::DoNotOptimize(a.GetInverse(inv));
    benchmark::DoNotOptimize(inv);
  }
}
BENCHMARK(BM_MatrixInverse);

void BM_MatrixInverseON(benchmark::State& state) {
  GMatrix a;
  // Rotation and translation alone, without the unequal scale that MakeMatrix applies.
  a.BuildRotationRad(0.3f, 0.2f, 0.1f);
  a.SetTranslation(GVector3(1, 2, 3));
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    GMatrix inv;
    a.GetInverseON(inv);
    benchmark::DoNotOptimize(inv);
  }
}
BENCHMARK(BM_MatrixInverseON);

void BM_QuaternionSlerp(benchmark::State& state) {
  const GQuaternion a(0.1f, 0.2f, 0.3f, EulerRadFlag), b(1.1f, -0.4f, 0.9f, EulerRadFlag);
  float t = 0.0f;
  for (auto _ : state) {
    GQuaternion r;
    r.Slerp(a, b, t);
    benchmark::DoNotOptimize(r);
    // Sweeps t from 0 to about 1 in some 1000 iterations, then restarts; rounding can take the
    // last value slightly past 1.
    t = t < 1.0f ? t + 0.001f : 0.0f;
  }
}
BENCHMARK(BM_QuaternionSlerp);

void BM_QuaternionSquad(benchmark::State& state) {
  const GQuaternion q0(0.1f, 0.2f, 0.3f, EulerRadFlag), q1(0.5f, -0.4f, 0.2f, EulerRadFlag),
      q2(1.2f, 0.1f, -0.6f, EulerRadFlag), q3(0.3f, 0.9f, 0.1f, EulerRadFlag);
  GQuaternion a, b;
  // Done once before the loop, so only Squad on the q1 to q2 segment is timed.
  GQuaternion::CalculateSquadControlQuaternions(q0, q1, q2, q3, a, b);
  float t = 0.0f;
  for (auto _ : state) {
    GQuaternion r;
    r.Squad(q1, a, b, q2, t);
    benchmark::DoNotOptimize(r);
    t = t < 1.0f ? t + 0.001f : 0.0f;
  }
}
BENCHMARK(BM_QuaternionSquad);

void BM_EulerToQuaternionAndBack(benchmark::State& state) {
  const GVector3 angles(0.3f, -0.2f, 0.5f);
  int order = 0;
  for (auto _ : state) {
    const GQuaternion q = EulerToQuaternion(order, angles);
    benchmark::DoNotOptimize(QuaternionToEuler(order, q));
    // Cycles through the orders from 0 to ROTATIONORDER_COUNT - 1, so the reported time averages
    // over them.
    order = (order + 1) % ROTATIONORDER_COUNT;
  }
}
BENCHMARK(BM_EulerToQuaternionAndBack);

}  // namespace
