// Simulated sessions: the computer riders' laps where nobody rides them,
// drawn from the caller's seed, never touching human or retired riders.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"

namespace {

// Four riders: 0 human, 1 retired, 2 and 3 computer riders; a session of
// an hour, races of three laps; no track (the laps scale a default time).
struct SimField {
  SimField() {
    for (int i = 0; i < 4; ++i) {
      entries.push_back(std::make_unique<SKD_VehicleEntry>());
      SKD_RaceTimeRecord& t = entries.back()->m_oTime;
      t = SKD_RaceTimeRecord();
      t.m_fBestLap = 3600.0f;
      ptrs.push_back(entries.back().get());
    }
    entries[0]->m_uFlags = SKD_VehicleEntry::HUMAN;
    entries[1]->m_oTime.m_uResultFlags = SKD_RaceTimeRecord::RETIRED;
    EXPECT_TRUE(vm.SetVehicles(ptrs.data(), nullptr, 4));
    SKD_SimulationSetup setup;
    setup.m_fSessionLength = 3600.0f;
    setup.m_iLaps = 3;
    vm.SetSimulationSetup(setup);
    vm.SetRaceLength(3);
  }
  const SKD_RaceTimeRecord& Times(int i) const { return entries[i]->m_oTime; }

  std::vector<std::unique_ptr<SKD_VehicleEntry>> entries;
  std::vector<SKD_VehicleEntry*> ptrs;
  CKD_VehicleManager vm;
};

TEST(SimulatedSessions, EqualSeedsGiveEqualLapsAndSpareHumansAndRetired) {
  SimField a, b;
  int32_t seedA = 515, seedB = 515;
  a.vm.SimulateToSessionEnd(&seedA);
  b.vm.SimulateToSessionEnd(&seedB);
  EXPECT_FLOAT_EQ(a.vm.GetClock(), 3600.0f);
  EXPECT_FLOAT_EQ(b.vm.GetClock(), 3600.0f);
  EXPECT_EQ(seedA, seedB);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.Times(i).m_iLaps, b.Times(i).m_iLaps) << i;
    EXPECT_EQ(a.Times(i).m_fBestLap, b.Times(i).m_fBestLap) << i;
  }
  for (int i : {0, 1}) {
    EXPECT_EQ(a.Times(i).m_iLaps, 0) << i;
    EXPECT_EQ(a.Times(i).m_fBestLap, 3600.0f) << i;
  }
  for (int i : {2, 3}) {
    // At most one lap per 120 s, and an hour gives some.
    EXPECT_GT(a.Times(i).m_iLaps, 0) << i;
    EXPECT_LE(a.Times(i).m_iLaps, 30) << i;
    EXPECT_LT(a.Times(i).m_fBestLap, 3600.0f) << i;
  }
  // Past the session's end nothing moves, not even the seed.
  const int32_t before = seedA;
  a.vm.SimulateToSessionEnd(&seedA);
  EXPECT_EQ(seedA, before);
  EXPECT_FLOAT_EQ(a.vm.GetClock(), 3600.0f);
}

TEST(SimulatedSessions, NoDrawWithin120SecondsOfTheLastLap) {
  SimField f;
  int32_t seed = 99;
  f.vm.SimulateSessionTime(200.0f, &seed);
  for (int i = 0; i < 4; ++i) f.vm.GetVehicle(i)->m_fSimulationStamp = f.vm.GetClock();
  const int32_t before = seed;
  f.vm.SimulateSessionTime(119.0f, &seed);
  EXPECT_EQ(seed, before);
  // Half a second more past the 120 s: one look per rider, two draws each.
  f.vm.GetVehicle(2)->m_fSimulationStamp = f.vm.GetClock() - 120.0f;
  f.vm.GetVehicle(3)->m_fSimulationStamp = f.vm.GetClock() - 120.0f;
  f.vm.SimulateSessionTime(0.5f, &seed);
  EXPECT_NE(seed, before);
}

TEST(SimulatedSessions, FinishesWithoutAReferenceSpeedStayFinite) {
  SimField f;
  f.entries[0]->m_oTime.m_fRaceTime = 180.0f;
  f.entries[2]->m_oTime.m_iLaps = 2;
  f.entries[3]->m_oTime.m_iLaps = 1;
  f.vm.SetVehicleDriveFlags(0, CKD_VehicleManager::kDriveFinished);
  ASSERT_EQ(f.vm.GetReferenceSpeed(), 0.0f);
  int finished[27];
  ASSERT_EQ(f.vm.EstimateFinishTimes(finished), 2);
  EXPECT_EQ(finished[0], 2);
  EXPECT_EQ(finished[1], 3);
  for (int i : {2, 3}) {
    // Riders on the line finish at the human's time.
    EXPECT_EQ(f.Times(i).m_fRaceTime, 180.0f) << i;
    EXPECT_EQ(f.Times(i).m_uResultClosed, 1) << i;
  }
  EXPECT_EQ(f.Times(2).m_iLaps, 3);
  EXPECT_EQ(f.Times(1).m_uResultClosed, 0);  // retired: untouched

  SimField g;
  int32_t seed = 7;
  g.vm.SimulateRaceFinish(&seed);
  for (int i : {2, 3}) {
    EXPECT_EQ(g.Times(i).m_iLaps, 3) << i;
    EXPECT_TRUE(std::isfinite(g.Times(i).m_fRaceTime)) << i;
    EXPECT_GT(g.Times(i).m_fRaceTime, 0.0f) << i;
  }
  EXPECT_EQ(g.Times(0).m_iLaps, 0);
  EXPECT_EQ(g.Times(1).m_iLaps, 0);
}

}  // namespace

// A finish estimate passes over a rider still being launched (he has no
// place on the lap yet); a simulated finish marks the races it completed
// as run out of time, and only those.
TEST(SimulatedSessions, LaunchingRidersWaitAndSimulatedFinishesAreOutOfTime) {
  SimField f;
  f.vm.GetVehicle(3)->GetPilot()->StartHandOver(0.0f);
  int finished[27];
  ASSERT_EQ(f.vm.EstimateFinishTimes(finished), 2);
  EXPECT_EQ(finished[0], 0);  // the human is estimated like anyone
  EXPECT_EQ(finished[1], 2);
  EXPECT_EQ(f.Times(3).m_uResultClosed, 0);
  EXPECT_EQ(f.Times(3).m_iLaps, 0);

  SimField g;
  int32_t seed = 7;
  g.vm.SimulateRaceFinish(&seed);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.Times(i).m_uOutOfTime, i >= 2 ? 1 : 0) << i;
}
