// The car-effect affectors over 4,096 live particles against a plain loop
// of position += velocity x dt and age += dt over the same arrays (goal: at
// most 3 times for smoke and local, 5 times for water), and the depth sort
// of 4,096 particles against std::sort of the same keys with an index
// array (goal: at most 2 times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/anim/ParticleArray.h"
#include "gamelib/racerender/effects/ORV_LocalParticleAffector.h"
#include "gamelib/racerender/effects/ORV_SmokeAffector.h"
#include "gamelib/racerender/effects/ORV_WaterParticleAffector.h"
#include "gamelib/racerender/effects/RaceParticleMaintenance.h"

namespace {

constexpr unsigned kBenchParticles = 4096;

void FillBenchParticles(ORV::CParticleArray& a) {
  a.resize(kBenchParticles);
  for (unsigned i = 0; i < kBenchParticles; ++i) {
    const float f = static_cast<float>(i);
    *a.GetPositionArrayAt(i) = ORV::GVector4(f * 0.01f, 0.5f, f * 0.02f, 0);
    *a.GetVelocityArrayAt(i) = ORV::GVector4(1, 2, 3, 0);
    *a.GetScaleXYRotZWArrayAt(i) = ORV::GVector4(1, 1, 0, 0.5f);
    *a.GetColorArrayAt(i) = ORV::GVector4(1, 1, 1, 1);
    // Ages spread so that nothing dies within a benchmark run.
    *a.GetAgeArrayAt(i) = 0.001f * static_cast<float>(i % 100);
    *a.GetEmitterArrayAt(i) = nullptr;
  }
}

ORV::SKD_AffectorParams BenchParams() {
  ORV::SKD_AffectorParams p;
  p.m_uEnd = kBenchParticles;
  p.m_fLifetime = 1e9f;
  p.m_vAcceleration = ORV::GVector4(0, -9.81f, 0, 0);
  p.m_vColourBirth = ORV::GVector4(1, 1, 1, 1);
  return p;
}

void BM_PlainParticleLoop(benchmark::State& state) {
  ORV::CParticleArray a;
  FillBenchParticles(a);
  for (auto _ : state) {
    for (unsigned i = 0; i < kBenchParticles; ++i) {
      *a.GetPositionArrayAt(i) += *a.GetVelocityArrayAt(i) * 1e-6f;
      *a.GetAgeArrayAt(i) += 1e-9f;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainParticleLoop);

template <class Affector>
void BM_Affector(benchmark::State& state) {
  ORV::CParticleArray a;
  FillBenchParticles(a);
  Affector affector;
  affector.SetParams(BenchParams());
  for (auto _ : state) {
    affector.Affect(a, 0, 1e-9f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Affector<ORV::ORV_SmokeAffector>);
BENCHMARK(BM_Affector<ORV::ORV_LocalParticleAffector>);
BENCHMARK(BM_Affector<ORV::ORV_WaterParticleAffector>);

void BM_SortParticlesByDepth(benchmark::State& state) {
  ORV::CParticleArray a;
  FillBenchParticles(a);
  std::vector<float> keys;
  for (auto _ : state) {
    state.PauseTiming();
    keys.assign(kBenchParticles, 0.0f);
    for (unsigned i = 0; i < kBenchParticles; ++i) keys[i] = static_cast<float>((i * 2654435761u) % 10007u);
    state.ResumeTiming();
    RaceParticles::SortParticlesByDepth(a, keys, 0, static_cast<int>(kBenchParticles) - 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SortParticlesByDepth);

void BM_StdSortWithIndex(benchmark::State& state) {
  std::vector<float> keys(kBenchParticles);
  std::vector<unsigned> index(kBenchParticles);
  for (auto _ : state) {
    state.PauseTiming();
    for (unsigned i = 0; i < kBenchParticles; ++i) keys[i] = static_cast<float>((i * 2654435761u) % 10007u);
    std::iota(index.begin(), index.end(), 0u);
    state.ResumeTiming();
    std::sort(index.begin(), index.end(), [&](unsigned x, unsigned y) { return keys[x] > keys[y]; });
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StdSortWithIndex);

}  // namespace
