// A time attack against the ghost of the best lap: the first counted lap
// becomes the run's ghost and the stored ghost; from the next lap on the
// ghost copy rides exactly where the lap was ridden (a fall and its reset
// on the verge included); the next run loads the ghost from the track's
// training-ghost slot and rides against it from its first crossing of the
// line, and a faster lap (only a faster one) replaces the stored ghost.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "gamelib/database/CDB_GhostStaffList.h"
#include "gamelib/database/CDB_PilotMng.h"
#include "gamelib/database/CDB_RaceMng.h"
#include "gamelib/database/CDB_TimeAttack.h"
#include "gamelib/database/CDB_TrackMng.h"
#include "gamelib/database/SKD_RaceParameters.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/race/CKD_GhostManager.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/CKD_VehicleManager.h"
#include "gamelib/vehicles/CKD_VehicleReplay.h"

namespace {

// The rider holds the throttle open; the riding aids steer him round.
class ThrottleRider : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t action) override { return action == 0 ? 127 : 0; }
};

using Places = std::map<int32_t, ORV::GVector3>;  // step of the lap -> place after it

struct RunLog {
  Places firstLap;        // the rider, on his first counted lap
  Places ghostLap;        // the ghost copy, while it rides
  int32_t shownOnFirstLap = 0;  // steps of that lap with the copy shown
  float firstLapTime = -1.0f;
  float splits[2] = {-1.0f, -1.0f};
  float gapDuringGhost[3] = {};
};

class TimeAttackGhost : public SampleData {
 protected:
  void SetUp() override {
    SampleData::SetUp();
    if (HasFatalFailure()) return;
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    SetSimulationFrequency(60.0f);
    m_ghosts = CKD_GhostManager::Create();
    ASSERT_NE(m_ghosts, nullptr);
  }
  void TearDown() override {
    DestroyRace();
    CKD_GhostManager::Destroy(m_ghosts);
    SampleData::TearDown();
  }

  // A time attack on the test track; with GHOST_SAVED its ghost is the
  // one in the track's training-ghost slot.
  CAbsRace* MakeRace(int32_t ghostMode = CDB_TimeAttack::GHOST_NONE) {
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    m_db->SetGameMode(DB::TIMEATTACK);
    rm->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
    rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
    CDB_TimeAttack* ta = rm->m_poTimeAttack;
    ta->SetGhostMode(ghostMode);
    ta->Prepare();
    SKD_RaceParameters* p = ta->BuildRaceParameters();
    if (!p) return nullptr;
    p->m_bGhost = true;  // the ghosts shown
    // Automatic gears and the steering and throttle help.
    p->m_apoEntries[0]->m_oAids.m_bAutomaticDrive = 1;
    p->m_apoEntries[0]->m_oAids.m_bBrakeHelp = 1;
    p->m_apoEntries[1]->m_oAids = p->m_apoEntries[0]->m_oAids;
    DestroyRace();
    SetCurrentRaceParameters(p);
    return CreateRace(&m_input);
  }

  // Rides until `laps` laps are counted and a few frames more, in which
  // the ghosts learn of the last line (or until the frame budget is spent).
  RunLog Ride(CAbsRace* race, int32_t laps) {
    RunLog log;
    CKD_VehicleManager* vm = race->GetVehicleManager();
    CKD_VehicleReplay* r = vm->GetGhostRecorder(0);
    const SKD_RaceTimeRecord& t = *race->GetHumanVData(0)->m_poTimes;
    int after = 0;
    for (int f = 0; f < 240 * 60 && after < 3; ++f) {
      if (t.m_iLaps >= laps) ++after;
      race->SetAwaitedTrigger();
      const int32_t before = t.m_iLaps;
      race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
      if (!r || !race->GetHumanVData(0)->m_bStarted) continue;
      if (t.m_iLaps == 1 && before == 0) {
        log.firstLapTime = t.m_fLastLap;
        log.splits[0] = t.m_afSectorLapTimes[0];
        log.splits[1] = t.m_afSectorLapTimes[1];
      }
      if (t.m_iLaps == 0) {
        log.firstLap[r->GetRecordedSteps()] = race->GetHumanVehicle(0)->Physics()->m_Body.m_vPosition;
        if (vm->IsGhostCopyShown(1)) ++log.shownOnFirstLap;
      }
      if (t.m_iLaps < laps && vm->IsGhostCopyShown(1) && r->GetMode() == CKD_Replay::MODE_GHOST_RACE) {
        log.ghostLap[r->GetPlayPosition()] = vm->GetVehicle(1)->Physics()->m_Body.m_vPosition;
        vm->GetGhostGap(log.gapDuringGhost);
      }
    }
    return log;
  }

  // The ghost's places against the lap it recorded, step for step.
  static void ExpectSamePlaces(const Places& lap, const Places& ghost) {
    int32_t compared = 0;
    for (const auto& [step, at] : ghost) {
      auto it = lap.find(step);
      if (it == lap.end()) continue;
      ++compared;
      ASSERT_LT((at - it->second).Length(), 0.01f) << "step " << step;
    }
    EXPECT_GT(compared, 600);
  }

  ThrottleRider m_input;
  CKD_GhostManager* m_ghosts = nullptr;
};

TEST_F(TimeAttackGhost, TheBestLapRidesAsTheGhostAndIsStored) {
  CAbsRace* race = MakeRace();
  ASSERT_NE(race, nullptr);
  CKD_VehicleManager* vm = race->GetVehicleManager();
  ASSERT_TRUE(vm->IsGhostMode());
  ASSERT_EQ(vm->GetVehicleCount(), 2);
  EXPECT_FALSE(vm->HasStoredGhost());
  const RunLog run = Ride(race, 2);
  ASSERT_GT(run.firstLapTime, 0.0f);
  // Nothing to ride against on the first lap; from the second the lap.
  EXPECT_EQ(run.shownOnFirstLap, 0);
  ExpectSamePlaces(run.firstLap, run.ghostLap);
  EXPECT_EQ(run.gapDuringGhost[2], run.firstLapTime);
  EXPECT_EQ(run.gapDuringGhost[0], run.splits[0]);
  EXPECT_EQ(run.gapDuringGhost[1], run.splits[1]);
  // The best of the laps is the stored ghost now, recording and all.
  const SKD_RaceTimeRecord& t = *race->GetHumanVData(0)->m_poTimes;
  const CVOS_ReplayInfo* stored = m_ghosts->GetCurrentGhost();
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(m_ghosts->HasGhost());
  EXPECT_EQ(stored->GetLapTime(), t.m_fBestLap);
  EXPECT_EQ(stored->GetPartialTime(0), t.m_afBestLapSplits[0]);
  EXPECT_EQ(stored->GetPartialTime(1), t.m_afBestLapSplits[1]);
  // What the flow asks to decide on saving it: a new lap, nothing loaded.
  EXPECT_EQ(vm->GetNewGhostLap(), t.m_fBestLap);
  EXPECT_EQ(vm->GetLoadedGhostLap(), -1.0f);
  EXPECT_EQ(stored->m_iTrackKey, SDB_Key("TestRing").m_iKey);
  EXPECT_EQ(stored->m_iPilotKey, race->GetHumanVData(0)->m_poVehicle->GetEntry()->m_poPilot->m_oKey.m_iKey);
}

TEST_F(TimeAttackGhost, TheNextRunRidesTheSavedGhostAndOnlyAFasterLapReplacesIt) {
  CAbsRace* race = MakeRace();
  ASSERT_NE(race, nullptr);
  const RunLog first = Ride(race, 1);
  ASSERT_GT(first.firstLapTime, 0.0f);
  ASSERT_NE(m_ghosts->GetCurrentGhost(), nullptr);
  DestroyRace();
  CDB_TimeAttack* ta = m_db->m_poRaceMng->m_poTimeAttack;
  CDB_GhostStaffList* slots = m_db->m_poStaffGhosts;
  slots->CreateSlotObjects();

  // The ghost goes to the track's training slot, a little slower or faster
  // than the lap the rider rides again; the next run loads it from there.
  // Only a slower ghost gives way.
  struct Case {
    float shift;
    bool replaced;
  } cases[] = {{+5.0f, true}, {-5.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    const float storedTime = first.firstLapTime + c.shift;
    m_ghosts->GetGhost()->m_fLapTime = storedTime;
    ASSERT_EQ(ta->SelectGhostSlot(), slots);
    ASSERT_TRUE(slots->SaveCurrentSlot());
    m_ghosts->ReleaseGhost();
    race = MakeRace(CDB_TimeAttack::GHOST_SAVED);
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(ta->GetGhostMode(), CDB_TimeAttack::GHOST_SAVED);
    CKD_VehicleManager* vm = race->GetVehicleManager();
    EXPECT_TRUE(vm->HasStoredGhost());
    const RunLog next = Ride(race, 1);
    EXPECT_EQ(vm->GetGhostState(0), CKD_VehicleManager::GHOST_STORED);
    // From the first crossing the ghost rides the stored lap's places.
    EXPECT_GT(next.shownOnFirstLap, 600);
    ExpectSamePlaces(first.firstLap, next.ghostLap);
    EXPECT_EQ(next.gapDuringGhost[2], storedTime);
    EXPECT_EQ(next.gapDuringGhost[0], first.splits[0]);
    EXPECT_EQ(next.firstLapTime, first.firstLapTime);
    ASSERT_NE(m_ghosts->GetCurrentGhost(), nullptr);
    EXPECT_EQ(m_ghosts->GetCurrentGhost()->GetLapTime(), c.replaced ? first.firstLapTime : storedTime);
    EXPECT_EQ(vm->GetLoadedGhostLap(), storedTime);
    EXPECT_EQ(vm->GetNewGhostLap(), c.replaced ? first.firstLapTime : -1.0f);
    DestroyRace();
  }
  slots->FreeSlotObjects();
}

}  // namespace
