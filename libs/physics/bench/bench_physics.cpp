// Vehicle stepping speed on a flat adjacency map.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "libs/physics/tests/SimDriver.h"

namespace {

void BM_VehicleSubstep(benchmark::State& state) {
  simtest::Track track;
  Physics::Vehicle v;
  simtest::SetupBike(v, track, ORV::GVector3(0.0f, 0.62f, -60.0f));
  v.m_cThrottle = 100;
  bool first = true;
  for (auto _ : state) {
    simtest::Substep(v, track, 1.0f / 120.0f, first);
    first = !first;
    benchmark::DoNotOptimize(v.m_Body.m_vPosition);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VehicleSubstep);

// 27 bikes, 60 Hz race steps of two sub-steps each; reports simulated
// seconds per wall-clock second.
void BM_RaceOf27(benchmark::State& state) {
  simtest::Track track(60, 5.0f);
  std::vector<std::unique_ptr<Physics::Vehicle>> bikes;
  for (int i = 0; i < 27; ++i) {
    bikes.push_back(std::make_unique<Physics::Vehicle>());
    simtest::SetupBike(*bikes.back(), track, ORV::GVector3(-60.0f + 4.5f * (i % 9), 0.62f, -100.0f + 8.0f * (i / 9)));
    bikes.back()->m_cThrottle = static_cast<uint8_t>(80 + i);
    bikes.back()->m_cSteer = static_cast<int8_t>(i - 13);
  }
  int64_t steps = 0;
  for (auto _ : state) {
    for (auto& b : bikes) simtest::RaceStep(*b, track);
    ++steps;
  }
  state.counters["sim_s_per_s"] =
      benchmark::Counter(static_cast<double>(steps) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RaceOf27);

}  // namespace
