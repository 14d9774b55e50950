// The sample game's quick race on the test track for the race benchmarks:
// the game's folder beside the benchmark (or ORV_TEST_BIN) opened, the
// database loaded with the given number of computer opponents; closed, and
// the working folder restored, when it goes. Also the two race inputs the
// benchmarks ride with and the wait for the green light.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"

namespace racebench {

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

class NobodyRides : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t) override { return 0; }
};

// Sets each start trigger the race waits for until the green light.
inline void ToTheGreenLight(CAbsRace* race) {
  for (int f = 0; f < 3600 && race->GetRaceState() != CAbsRace::STATE_RACING; ++f) {
    race->SetAwaitedTrigger();
    race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  }
}

class SampleQuickRace {
 public:
  SampleQuickRace(benchmark::State& state, uint32_t opponents) {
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
    rm->m_poQuickRace->m_uOpponents = opponents;
  }
  ~SampleQuickRace() {
    DestroyRace();
    if (m_poDb) CDB_QRBDatabase::Destroy();
    CMixerRTLib::ResetCache();
    FreeStaticResources();
    std::filesystem::current_path(m_oOld);
  }
  SampleQuickRace(const SampleQuickRace&) = delete;
  SampleQuickRace& operator=(const SampleQuickRace&) = delete;
  CDB_QuickRace* QuickRace() const { return m_poDb ? m_poDb->m_poRaceMng->m_poQuickRace : nullptr; }

 private:
  std::filesystem::path m_oOld;
  CDB_QRBDatabase* m_poDb = nullptr;
};

// The quick race of 1 + opponents riders from the green light, one race
// step an iteration: the computer riders and the player's entry on the
// race's autopilot, recorded as every offline race is unless told not to;
// back to the grid every minute of racing. sim_s_per_s: simulated seconds
// per wall second.
inline void RunQuickRace(benchmark::State& state, uint32_t opponents, bool recorded) {
  SampleQuickRace game(state, opponents);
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

}  // namespace racebench
