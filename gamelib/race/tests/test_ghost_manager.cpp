// The time attack's ghost holder: installed as the ghost side while it
// lives, a lap taken only when it is a lap, the ghost's entry built from it,
// and a staff ghost that (without its replay) has neither time nor entry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gamelib/database/roster/CDB_Ghost.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/race/CKD_GhostManager.h"

namespace {

TEST(GhostManager, InstalledWhileItLives) {
  CKD_GhostManager* manager = CKD_GhostManager::Create();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(KD_GetGhostSide(), manager);
  EXPECT_FALSE(manager->HasGhost());
  EXPECT_EQ(manager->GetGhostLapTime(), -1.0f);
  SKD_VehicleEntry entry;
  EXPECT_FALSE(manager->BuildGhostEntry(&entry));
  // The training-ghost slots walk the manager itself.
  EXPECT_EQ(manager->GetReplayInfo(), static_cast<CKD_SaveObj*>(manager));
  EXPECT_EQ(manager->GetCurrentGhost(), nullptr);
  CKD_GhostManager::Destroy(manager);
  EXPECT_EQ(KD_GetGhostSide(), nullptr);
  CKD_GhostManager::Destroy(nullptr);
}

TEST(GhostManager, TakesOnlyALapAndBuildsItsEntry) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float time;
    bool taken;
  } cases[] = {{92.25f, true}, {0.0f, false}, {-3.0f, false}, {kNaN, false}, {kInf, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    CKD_GhostManager manager;
    SKD_VehicleEntry rider;
    CDB_Pilot pilot;
    rider.m_poPilot = &pilot;
    rider.m_uFlags = SKD_VehicleEntry::HUMAN;
    rider.m_oTime.m_iLaps = 3;
    rider.m_oTime.m_fRaceTime = 280.0f;
    EXPECT_EQ(manager.TakeLap(rider, c.time), c.taken);
    EXPECT_EQ(manager.HasGhost(), c.taken);
    SKD_VehicleEntry ghost;
    ASSERT_EQ(manager.BuildGhostEntry(&ghost), c.taken);
    EXPECT_FALSE(manager.BuildGhostEntry(nullptr));
    if (!c.taken) {
      EXPECT_EQ(manager.GetGhostLapTime(), -1.0f);
      continue;
    }
    EXPECT_EQ(manager.GetGhostLapTime(), c.time);
    EXPECT_EQ(ghost.m_poPilot, rider.m_poPilot);
    EXPECT_EQ(ghost.m_uFlags, SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST);
    EXPECT_EQ(ghost.m_oTime.m_iLaps, 0);  // the ghost starts its own run
    EXPECT_EQ(ghost.m_oTime.m_fRaceTime, 0.0f);
    manager.ReleaseGhost();
    EXPECT_FALSE(manager.HasGhost());
    EXPECT_FALSE(manager.BuildGhostEntry(&ghost));
  }
}

TEST(GhostManager, AStaffGhostReplacesTheLapUntilReleased) {
  CKD_GhostManager manager;
  SKD_VehicleEntry rider;
  ASSERT_TRUE(manager.TakeLap(rider, 80.0f));
  CDB_Ghost staff;
  manager.LoadStaffGhost(&staff);
  EXPECT_TRUE(manager.HasGhost());
  EXPECT_EQ(manager.GetStaffGhost(), &staff);
  EXPECT_EQ(manager.GetGhostLapTime(), -1.0f);  // its lap is in its replay
  SKD_VehicleEntry ghost;
  EXPECT_FALSE(manager.BuildGhostEntry(&ghost));  // the time attack rides the player's copy
  manager.ReleaseGhost();
  EXPECT_FALSE(manager.HasGhost());
  EXPECT_EQ(manager.GetStaffGhost(), nullptr);
}

}  // namespace
