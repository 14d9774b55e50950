// The race's physics step with the real force step: 27 bikes through whole
// 60 Hz race steps (two sub-steps each, slipstream for every ordered pair of
// bikes on the first), single-threaded, measured against wall time. The
// counter sim_s_per_s is simulated seconds per wall-clock second; the goal
// is at least 50.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "libs/physics/tests/SimDriver.h"

namespace {

void BM_RaceStepOf27(benchmark::State& state) {
  simtest::Track track(60, 5.0f);
  std::vector<std::unique_ptr<Physics::Vehicle>> bikes;
  std::vector<Physics::Vehicle*> pointers;
  for (int i = 0; i < 27; ++i) {
    bikes.push_back(std::make_unique<Physics::Vehicle>());
    pointers.push_back(bikes.back().get());
  }
  // A grid start; the race restarts every 10 simulated seconds so that the
  // bikes stay on the 300 m map.
  auto grid = [&] {
    for (int i = 0; i < 27; ++i) {
      Physics::Vehicle& v = *pointers[i];
      simtest::SetupBike(v, track, ORV::GVector3(-40.0f + 6.0f * (i % 9), 0.62f, -140.0f + 8.0f * (i / 9)));
      v.m_cThrottle = static_cast<uint8_t>(100 + i);
      v.m_cSteer = static_cast<int8_t>(2 * (i - 13));
      v.m_cRiderPosture = -127;
    }
  };
  grid();
  int64_t steps = 0;
  for (auto _ : state) {
    simtest::RaceStep(pointers.data(), pointers.size(), track);
    if (++steps % 600 == 0) {
      state.PauseTiming();
      grid();
      state.ResumeTiming();
    }
  }
  state.counters["sim_s_per_s"] = benchmark::Counter(static_cast<double>(steps) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RaceStepOf27)->UseRealTime();

}  // namespace
