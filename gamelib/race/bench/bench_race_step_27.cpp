// Race frames of 27 bikes on the test track through the whole race session
// from the green light, single-threaded, against wall time: sim_s_per_s is
// simulated seconds per wall second. BM_RaceStep27 rides every bike from
// held actions (the fixed-step loop, the vehicle manager's substeps, the
// followers); BM_QuickRace27 is the quick race: 26 computer riders and the
// human entry on the race's autopilot, the pilots, the standings and the
// lap bookkeeping included, recorded as every offline race is;
// BM_QuickRace27Unrecorded is the same race with its recorder idle, the
// reference of the recording's cost (goal: at least 0.95 of its rate).
// The goals are at least 50 and, for the first,
// at least 0.8 of the physics-only race of the vehicles' benchmark,
// registered in this program from its source so that all run in the same
// process and compare directly.
#include <benchmark/benchmark.h>

#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/race/bench/SampleQuickRace.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "gamelib/vehicles/bench/bench_race_of_27.cpp"

namespace {

using racebench::EveryoneHolds;
using racebench::ToTheGreenLight;

void BM_RaceStep27(benchmark::State& state) {
  racebench::SampleQuickRace game(state, 26);
  CDB_QuickRace* quick = game.QuickRace();
  if (!quick) return;
  quick->Prepare();
  SKD_RaceParameters* p = quick->BuildRaceParameters();
  // Every bike is ridden from held actions.
  for (int i = 0; p && i < p->m_iRiderCount; ++i) p->m_apoEntries[i]->m_uFlags |= SKD_VehicleEntry::HUMAN;
  SetSimulationFrequency(60.0f);
  SetCurrentRaceParameters(p);
  EveryoneHolds input;
  CAbsRace* race = CreateRace(&input);
  if (!race) {
    state.SkipWithError("the race cannot be made");
    return;
  }
  ToTheGreenLight(race);
  int64_t steps = 0;
  for (auto _ : state) {
    race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    if (++steps % 600 == 0) {
      state.PauseTiming();
      CreateRace(&input);  // back to the grid
      ToTheGreenLight(race);
      state.ResumeTiming();
    }
  }
  state.counters["sim_s_per_s"] = benchmark::Counter(static_cast<double>(steps) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RaceStep27)->UseRealTime();

void BM_QuickRace27(benchmark::State& state) { racebench::RunQuickRace(state, 26, true); }
void BM_QuickRace27Unrecorded(benchmark::State& state) { racebench::RunQuickRace(state, 26, false); }
BENCHMARK(BM_QuickRace27)->UseRealTime();
BENCHMARK(BM_QuickRace27Unrecorded)->UseRealTime();

}  // namespace
