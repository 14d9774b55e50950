// Shared by the race tests: the whole game database loaded from the staged
// Data.mix through the game's file system, as the boot states load it (with
// its race manager at hand in SampleRaces), and a fake race standing in for
// the race session at its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/tests/GameFolder.h"

class SampleData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dbtest::EnterGameFolder({"Data.mix"}, &m_oldCwd));
    ASSERT_NO_FATAL_FAILURE(dbtest::LoadGameDatabase(&m_db, true));
  }
  void TearDown() override {
    KD_SetRaceSide(nullptr);
    KD_SetGhostSide(nullptr);
    dbtest::UnloadGameDatabase();
    std::filesystem::current_path(m_oldCwd);
  }
  std::filesystem::path m_oldCwd;
  CDB_QRBDatabase* m_db = nullptr;
};

// The sample data with its race manager at hand, and the tracks, riders
// and teams found by key.
class SampleRaces : public SampleData {
 protected:
  void SetUp() override {
    SampleData::SetUp();
    if (HasFatalFailure()) return;
    m_rm = m_db->m_poRaceMng;
    ASSERT_NE(m_rm, nullptr);
  }
  CDB_Track* Track(const char* key) { return m_db->m_poTracks->FindByKey(key); }
  CDB_Pilot* Rider(const char* key) { return m_db->m_poPilots->FindByKey(key); }
  CDB_Team* Team(const char* key) { return m_db->m_poTeams->FindByKey(key); }
  CDB_RaceMng* m_rm = nullptr;
};

// The race at its end: racers as the test sets them; the simulation and the
// estimate are counted, and the simulation may finish the running racers.
class CFakeRace : public IKD_RaceSide {
 public:
  int32_t GetRacerCount() const override { return static_cast<int32_t>(racers.size()); }
  bool GetRacer(int32_t i, SKD_RacerState* out) const override {
    if (i < 0 || i >= GetRacerCount()) return false;
    *out = racers[static_cast<size_t>(i)];
    return true;
  }
  void SimulateRaceFinish(int32_t* seed) override {
    ++simulations;
    lastSeed = seed ? *seed : 0;
  }
  void EstimateFinishTimes() override { ++estimates; }
  int32_t GetHumanLaps(float* times, int32_t max) const override {
    int32_t n = 0;
    for (float t : laps)
      if (n < max) times[n++] = t;
    return n;
  }
  bool GetPlayerRaceRecord(SKD_PlayerRaceRecord* out) const override {
    if (!hasPlayer) return false;
    *out = player;
    return true;
  }
  SKD_RacerState& Add(const CDB_Pilot* rider, int32_t position, float raceTime, float bestLap, bool human = false) {
    SKD_RacerState r;
    r.m_poPilot = rider;
    r.m_uFlags = human ? 1 : 0;
    r.m_oTime.m_iLaps = 6;
    r.m_oTime.m_iPosition = position;
    r.m_oTime.m_fRaceTime = raceTime;
    r.m_oTime.m_fBestLap = bestLap;
    r.m_oTime.m_afBestLapSplits[0] = bestLap / 3;
    r.m_oTime.m_afBestLapSplits[1] = 2 * bestLap / 3;
    racers.push_back(r);
    return racers.back();
  }
  std::vector<SKD_RacerState> racers;
  std::vector<float> laps;
  bool hasPlayer = false;
  SKD_PlayerRaceRecord player;
  int simulations = 0, estimates = 0;
  int32_t lastSeed = 0;
};
