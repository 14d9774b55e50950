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

#include <cstdlib>
#include <filesystem>

#include "gamelib/database/CDB_PilotMng.h"
#include "gamelib/database/CDB_QRBDatabase.h"
#include "gamelib/database/CDB_QuickRace.h"
#include "gamelib/database/CDB_RaceMng.h"
#include "gamelib/database/CDB_TrackMng.h"
#include "gamelib/database/SKD_RaceParameters.h"
#include "gamelib/database/SKD_VehicleEntry.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/CKD_VehicleManager.h"
#include "gamelib/vehicles/CKD_VehicleReplay.h"
#include "gamelib/vehicles/bench/bench_race_of_27.cpp"

namespace {

class EveryoneHolds : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t map, int32_t action) override {
    if (action == 0) return 90 + map % 30;  // throttle
    if (action == 4) return map % 3 == 0 ? 10 : 0;  // some steer right a little
    return 0;
  }
};

// Sets each start trigger the race waits for until the green light.
void ToTheGreenLight(CAbsRace* race) {
  for (int f = 0; f < 3600 && race->GetRaceState() != CAbsRace::STATE_RACING; ++f) {
    race->SetAwaitedTrigger();
    race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  }
}

// The sample game's quick race of 27 bikes on the test track, opened from
// the game's folder beside the benchmark; closed, and the folder restored,
// when it goes.
class QuickRaceOf27 {
 public:
  explicit QuickRaceOf27(benchmark::State& state) {
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    m_oOld = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK);
    if (!CMixerRTLib::LoadValidLibs("mixfiles.lst")) {
      state.SkipWithError("no game data beside the benchmark");
      return;
    }
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    m_poDb = CDB_QRBDatabase::Create();
    m_poDb->LoadGameConfig();
    m_poDb->LoadTracks();
    m_poDb->Load();
    CDB_RaceMng* rm = m_poDb->m_poRaceMng;
    rm->SetTrack(m_poDb->m_poTracks->FindByKey("TestRing"));
    rm->SetPilot(m_poDb->m_poPilots->GetItem(0));
    m_poDb->SetGameMode(DB::QUICKRACE);
    rm->m_poQuickRace->m_uOpponents = 26;
  }
  ~QuickRaceOf27() {
    DestroyRace();
    if (m_poDb) CDB_QRBDatabase::Destroy();
    CMixerRTLib::ResetCache();
    FreeStaticResources();
    std::filesystem::current_path(m_oOld);
  }
  CDB_QuickRace* QuickRace() const { return m_poDb ? m_poDb->m_poRaceMng->m_poQuickRace : nullptr; }

 private:
  std::filesystem::path m_oOld;
  CDB_QRBDatabase* m_poDb = nullptr;
};

void BM_RaceStep27(benchmark::State& state) {
  QuickRaceOf27 game(state);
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

class NobodyRides : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t) override { return 0; }
};

void QuickRace27(benchmark::State& state, bool recorded) {
  QuickRaceOf27 game(state);
  CDB_QuickRace* quick = game.QuickRace();
  if (!quick) return;
  quick->m_uStartPosition = 0;
  quick->Prepare();
  quick->m_iSeed = 20091;
  SKD_RaceParameters* p = quick->BuildRaceParameters();
  if (p) p->m_iLaps = 99;  // racing all along the measurement
  SetSimulationFrequency(60.0f);
  SetCurrentRaceParameters(p);
  NobodyRides input;
  CAbsRace* race = CreateRace(&input);
  if (!race) {
    state.SkipWithError("the race cannot be made");
    return;
  }
  auto start = [&] {
    race->GetVehicleManager()->GetAIManager()->SetSeed(4242);
    ToTheGreenLight(race);
    race->SetAutopilot(true);
    if (!recorded && race->GetReplay()) race->GetReplay()->SetMode(CKD_Replay::MODE_IDLE);
  };
  start();
  int64_t steps = 0;
  for (auto _ : state) {
    race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    if (++steps % 3600 == 0) {
      state.PauseTiming();
      CreateRace(&input);  // back to the grid
      start();
      state.ResumeTiming();
    }
  }
  state.counters["sim_s_per_s"] = benchmark::Counter(static_cast<double>(steps) / 60.0, benchmark::Counter::kIsRate);
}
void BM_QuickRace27(benchmark::State& state) { QuickRace27(state, true); }
void BM_QuickRace27Unrecorded(benchmark::State& state) { QuickRace27(state, false); }
BENCHMARK(BM_QuickRace27)->UseRealTime();
BENCHMARK(BM_QuickRace27Unrecorded)->UseRealTime();

}  // namespace
