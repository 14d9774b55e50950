// A race of 27 bikes through their physics components and the obstacle
// manager's wheel, hull and bike-to-bike contacts (with the default normal samples: every bike is
// a player's), in whole 60 Hz race steps, single-threaded, measured against
// wall time. The counter sim_s_per_s is simulated seconds per wall-clock
// second; the goal is at least 50.
#include <benchmark/benchmark.h>

#include "gamelib/vehicles/tests/RaceRig.h"

namespace {

void BM_RaceOf27(benchmark::State& state) {
  racerig::Race race(racerig::Straight(1500.0f), 27);
  SKD_DamageSettings damage;
  damage.SetDefaults();
  damage.Convert();
  SKD_Thresholds thresholds;
  for (int i = 0; i < 27; ++i) race.Vehicle(i).Judge(&damage, &thresholds);
  // A packed grid start (the bikes touch and some fall); the race restarts every 10 simulated seconds so that the
  // bikes stay on the road.
  auto grid = [&] {
    for (int i = 0; i < 27; ++i) {
      race.Place(i, -2.4f + 1.2f * static_cast<float>(i % 5), 3.0f * static_cast<float>(i / 5));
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
