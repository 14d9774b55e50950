// Benchmark of the weekend simulations on the sample data (27 riders): a
// whole weekend prepared and simulated from free practice 1 to its end,
// against the same number of random draws in a bare loop, in the same run.
// Goal: the weekend at most 10× the bare draws (the simulations allocate
// nothing and draw at most 2 + 3 × laps per rider and session).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "libs/physics/PhysicsMath.h"

namespace {

// The sample database from the staged Data.mix, once for the run.
CDB_QRBDatabase* BenchSampleDatabase() {
  static CDB_QRBDatabase* db = [] {
    const char* bin = std::getenv("ORV_TEST_BIN");
    std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    if (ec) return static_cast<CDB_QRBDatabase*>(nullptr);
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK);
    if (!CMixerRTLib::LoadValidLibs("mixfiles.lst")) return static_cast<CDB_QRBDatabase*>(nullptr);
    SetDefaultFileSource(eFILESOURCE_ARCHIVE);
    CDB_QRBDatabase* d = CDB_QRBDatabase::Create();
    if (!d || !d->LoadGameConfig() || !d->LoadTracks()) return static_cast<CDB_QRBDatabase*>(nullptr);
    d->Load();
    return d;
  }();
  return db;
}

// Draws of one simulated weekend at most: four long timed sessions of 14
// laps, the superpoles (20, 16, 8 riders, 2 laps), the warm-up (4 laps)
// and two races, 27 riders each where all take part.
int64_t WeekEndDraws(int32_t raceLaps) {
  return 4 * 27 * (2 + 3 * 14) + (20 + 16 + 8) * (2 + 3 * 2) + 27 * (2 + 3 * 4) + 2 * 27 * (3 * raceLaps);
}

void BM_SimulatedWeekEnd(benchmark::State& state) {
  CDB_QRBDatabase* db = BenchSampleDatabase();
  if (!db || !db->m_poRaceMng) {
    state.SkipWithError("no sample data");
    return;
  }
  CDB_WeekEndMng* weekend = db->m_poRaceMng->m_poWeekEnd;
  for (auto _ : state) {
    db->SetGameMode(DB::WEEKEND);
    weekend->Prepare();
    weekend->SimulateUntil(DB::SESSION_END);
    benchmark::DoNotOptimize(weekend->GetRaceFinalRanking(DB::RACE_2));
    db->ClearGameMode();
  }
}
BENCHMARK(BM_SimulatedWeekEnd)->Unit(benchmark::kMillisecond);

void BM_BareDraws(benchmark::State& state) {
  CDB_QRBDatabase* db = BenchSampleDatabase();
  const int32_t laps = db && db->m_poRaceMng ? db->m_poRaceMng->m_poWeekEnd->GetRaceLaps() : 11;
  const int64_t n = WeekEndDraws(laps);
  int32_t seed = 12345;
  for (auto _ : state) {
    float sum = 0.f;
    for (int64_t i = 0; i < n; ++i) sum += Ran0(seed);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_BareDraws)->Unit(benchmark::kMillisecond);

}  // namespace
