// A race of 27 bikes through their physics components and the obstacle
// manager's wheel, hull and bike-to-bike contacts (with the default normal samples: every bike is
// a player's), in whole 60 Hz race steps, single-threaded, measured against
// wall time. The counter sim_s_per_s is simulated seconds per wall-clock
// second; the goal is at least 50.
#include <benchmark/benchmark.h>

#include "gamelib/vehicles/tests/MobObjRig.h"
#include "gamelib/vehicles/tests/RaceRig.h"

namespace {

// objects: mobile objects (cones and boxes by turns) in two rows along the
// road's edges and a few on the racing line.
void RunRaceOf27(benchmark::State& state, int objects) {
  racerig::Race race(racerig::Straight(1500.0f), 27);
  CKD_MobObjMngr mobile;
  for (int i = 0; i < objects; ++i) {
    CKD_MobObj* o = mobile.AllocMobObj(i % 2);
    const float x = i % 10 == 0 ? 0.0f : (i % 2 ? -5.0f : 5.0f);
    o->Setup(nullptr, ORV::GVector3(1, 1, 1), ORV::GQuaternion(0, 0, 0, 1), ORV::GVector3(0, 0, 0),
             ORV::GVector3(x, 0.0f, 20.0f + 3.0f * static_cast<float>(i)), ORV::GVector3(-0.2f, 0.0f, -0.2f),
             ORV::GVector3(0.2f, 0.5f, 0.2f));
  }
  mobile.Prepare();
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
  mobile.ResetAll(&race.collisions, race.handle);
  race.integrations.assign(27, 0);
  const float substep = racerig::Race::kStep * 0.5f;
  int64_t steps = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      race.Substep(k);
      racerig::StepMobileObjects(mobile, race, substep);
    }
    if (++steps % 600 == 0) {
      state.PauseTiming();
      grid();
      mobile.ResetAll(&race.collisions, race.handle);
      state.ResumeTiming();
    }
  }
  state.counters["sim_s_per_s"] = benchmark::Counter(static_cast<double>(steps) / 60.0, benchmark::Counter::kIsRate);
}
void BM_RaceOf27(benchmark::State& state) { RunRaceOf27(state, 0); }
BENCHMARK(BM_RaceOf27)->UseRealTime();

void BM_RaceOf27With60MobileObjects(benchmark::State& state) { RunRaceOf27(state, 60); }
BENCHMARK(BM_RaceOf27With60MobileObjects)->UseRealTime();

}  // namespace
