// A race of 27 bikes through their physics components and the obstacle
// manager's wheel contact (with the default normal samples: every bike is
// a player's), in whole 60 Hz race steps, single-threaded, measured against
// wall time. The counter sim_s_per_s is simulated seconds per wall-clock
// second; the goal is at least 50.
#include <benchmark/benchmark.h>

#include "gamelib/vehicles/tests/RaceRig.h"

namespace {

void BM_RaceOf27(benchmark::State& state) {
  racerig::Race race(racerig::Straight(1500.0f), 27);
  // A grid start; the race restarts every 10 simulated seconds so that the
  // bikes stay on the road.
  auto grid = [&] {
    for (int i = 0; i < 27; ++i) {
      race.Place(i, -5.0f + 2.5f * static_cast<float>(i % 5), 8.0f * static_cast<float>(i / 5));
      CKD_PhysicsComponent& b = race.Bike(i);
      b.m_cThrottle = static_cast<uint8_t>(90 + i);
      b.m_cSteer = static_cast<int8_t>((i % 5) - 2);
      b.m_cRiderPosture = -127;
    }
  };
  grid();
  int64_t steps = 0;
  for (auto _ : state) {
    race.Step();
    if (++steps % 600 == 0) {
      state.PauseTiming();
      grid();
      state.ResumeTiming();
    }
  }
  state.counters["sim_s_per_s"] = benchmark::Counter(static_cast<double>(steps) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RaceOf27)->UseRealTime();

}  // namespace
