// A quick race built with the database's quick-race kind from the sample
// data, run on the test track the build stages: 27 bikes stand on the grid
// curve on both wheels; from the green light the human bike rides down the
// straight on throttle from a fake action source while the computer riders
// race, every follower tracks its bike, a substep allocates nothing and the
// same start gives the same bits.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/race/tests/RaceSampleData.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "gamelib/vehicles/mobobj/CKD_MobObjMngr.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/IKD_PadMotors.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "libs/physics/tests/CountingAllocator.h"

namespace {

using ORV::GVector3;

class FakeActions : public IKD_RaceInput, public IKD_PadMotors {
 public:
  IKD_PadMotors* GetPadMotors() override { return this; }
  // The pad's motors keep the strongest value they were last given.
  void SetMotors(int pad, int count, const float* v, uint32_t) override {
    if (pad != 2) return;
    float strongest = 0.0f;
    for (int i = 0; i < count; ++i) strongest = std::max(strongest, v[i]);
    motor = strongest;
  }
  float motor = -1.0f;
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 5 : -1; }
  int32_t GetPhysicalDevice(int32_t map) override { return map == 5 ? 2 : -1; }
  int32_t GetAction(int32_t map, int32_t action) override {
    return (map == 5 && action >= 0 && action < kActions) ? values[action] : 0;
  }
  int32_t values[kActions] = {};
};

uint64_t RaceFnv(const uint8_t* p, size_t n, uint64_t h) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class QuickRace : public RaceSampleData {
 protected:
  void SetUp() override {
    RaceSampleData::SetUp();
    if (HasFatalFailure()) return;
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    ASSERT_NE(rm, nullptr);
    rm->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
    rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
    m_db->SetGameMode(DB::QUICKRACE);
    CDB_QuickRace* qr = rm->m_poQuickRace;
    qr->m_uOpponents = 26;
    qr->m_uStartPosition = 0;  // the player on pole
    qr->Prepare();
    qr->m_iSeed = 20091;  // the same grid in every run
    StartRace();
  }
  // A new race of the quick-race kind.
  void StartRace() {
    DestroyRace();
    std::memset(m_input.values, 0, sizeof m_input.values);
    SKD_RaceParameters* p = m_db->m_poRaceMng->m_poQuickRace->BuildRaceParameters();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_iRiderCount, 27);
    SetCurrentRaceParameters(p);
    m_race = dynamic_cast<CRace*>(CreateRace(&m_input));
    ASSERT_NE(m_race, nullptr);
    m_vm = m_race->GetVehicleManager();
    m_vm->GetAIManager()->SetSeed(kAISeed);
  }
  static constexpr int32_t kAISeed = 777;
  // Sets each start trigger the race waits for, as the starting-grid pages
  // would, until the green light (at most a minute of frames).
  void ToTheGreenLight() {
    for (int f = 0; f < 3600 && m_race->GetRaceState() != CAbsRace::STATE_RACING; ++f) {
      m_race->SetAwaitedTrigger();
      m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    }
    ASSERT_EQ(m_race->GetRaceState(), CAbsRace::STATE_RACING);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  }
  CKD_PhysicsComponent& Bike(int i) { return *m_vm->GetVehicle(i)->Physics(); }

  FakeActions m_input;
  CRace* m_race = nullptr;
  CKD_VehicleManager* m_vm = nullptr;
};

TEST_F(QuickRace, TwentySevenBikesStandOnTheGridCurve) {
  ASSERT_TRUE(m_race->IsTrackLoaded());
  ASSERT_EQ(m_race->GetVehicleCount(), 27);
  const CKD_HermiteCurveGraph* grid = m_race->GetGridCurve();
  ASSERT_NE(grid, nullptr);
  ASSERT_GE(grid->GetNodeCount(), 29);
  for (int i = 0; i < 27; ++i) {
    SCOPED_TRACE(i);
    const CKD_PhysicsComponent& b = Bike(i);
    const GVector3 slot = grid->GetNode(2 + i)->m_vPosition;
    EXPECT_NEAR(b.m_Body.m_vPosition.x, slot.x, 0.5f);
    EXPECT_NEAR(b.m_Body.m_vPosition.z, slot.z, 0.5f);
    EXPECT_TRUE(b.m_aWheels[0].IsNearGround());
    EXPECT_TRUE(b.m_aWheels[1].IsNearGround());
    EXPECT_STREQ(b.m_aWheels[0].m_poTerrain->szTerrainName, "TARMAC");
    const CKD_CurveFollower& f = m_vm->GetVehicle(i)->GetPilot()->Follower();
    ASSERT_NE(f.GetSample(), nullptr);
    EXPECT_LT(std::fabs(f.GetLateralOffset(b.m_Body.m_vPosition)), 4.0f);
  }
  EXPECT_EQ(m_race->GetHumanVData(0)->m_iInputDevice, 2);
  // The track's guidance text, through the game's file system too.
  CKD_HermiteCurveGraph guidance;
  ASSERT_TRUE(guidance.LoadFromFile(m_race->GetSceneDescription().GetFile("SplFile"), "AIGuidanceSpline"));
  EXPECT_GT(guidance.GetNodeCount(), 50);
  EXPECT_EQ(guidance.Dictionary().Find("CheckPoint"), 0);
  EXPECT_EQ(m_race->GetHumanVData(1), nullptr);
}

TEST_F(QuickRace, TheHumanRidesDownTheStraightAndTheFollowersTrack) {
  CKD_Vehicle* human = m_race->GetHumanVehicle(0);
  ASSERT_NE(human, nullptr);
  const int h = m_vm->FindVehicleIndex(human->Physics());
  ASSERT_GE(h, 0);
  ToTheGreenLight();
  const GVector3 start = human->Physics()->m_Body.m_vPosition;
  const float startDistance = human->GetPilot()->Follower().GetDistance();
  // Full throttle from pole position; the computer riders start behind.
  m_input.values[0] = 127;
  Frames(360);
  const GVector3 end = human->Physics()->m_Body.m_vPosition;
  EXPECT_GT(end.z - start.z, 60.0f);
  EXPECT_GT(human->Physics()->m_State.m_fSpeed, 20.0f);
  EXPECT_NEAR(end.x, start.x, 3.0f);
  // Along the racing line: the distance to the lap's end fell by what it rode
  // (it crossed the start line, where the distance jumps back up).
  const float lap = m_vm->GetAIManager()->RacingSpline().GetLength();
  float rode = startDistance - human->GetPilot()->Follower().GetDistance();
  if (rode < 0.0f) rode += lap;
  EXPECT_NEAR(rode, (end - start).Length(), 3.0f);
  for (int i = 0; i < 27; ++i) {
    SCOPED_TRACE(i);
    const CKD_PhysicsComponent& b = Bike(i);
    const CKD_CurveFollower& f = m_vm->GetVehicle(i)->GetPilot()->Follower();
    EXPECT_LT((f.GetSample()->m_vPos - b.m_Body.m_vPosition).Length(), 8.0f);
    if (i != h) {
      EXPECT_GT(b.m_State.m_fSpeed, 5.0f);  // the computer riders race
      EXPECT_TRUE(b.IsAI());
    }
  }
  EXPECT_NEAR(m_race->GetRaceClock(), 6.0f, 0.05f);
  EXPECT_NEAR(m_race->GetHumanVData(0)->m_poTimes->m_fRaceTime, 6.0f, 0.05f);
}

TEST_F(QuickRace, StepsAllocateNothing) {
  ToTheGreenLight();
  m_input.values[0] = 100;
  m_input.values[3] = 20;  // a little left
  m_input.values[8] = 20;  // the rider up a little
  Frames(60);
  ORV::IAllocator* saved = ORV::IAllocator::Instance();
  simtest::CountingAllocator counter(saved);
  ORV::IAllocator::Instance() = &counter;
  Frames(200);
  ORV::IAllocator::Instance() = saved;
  EXPECT_EQ(counter.calls, 0);
}

TEST_F(QuickRace, VehicleRecordsRoundTripAndRepeat) {
  ToTheGreenLight();
  m_input.values[0] = 110;
  Frames(120);
  uint8_t a[CKD_Vehicle::kStateSize], b[CKD_Vehicle::kStateSize];
  CKD_Vehicle& v = *m_race->GetHumanVehicle(0);
  v.SaveState(a);
  Frames(30);
  v.LoadState(a);
  v.SaveState(b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  SKD_VehicleManagerState s, t;
  m_vm->SaveRaceState(s, m_race->GetRaceClock());
  float running = 0.0f;
  m_vm->LoadRaceState(s, false, &running);
  m_vm->SaveRaceState(t, running);
  EXPECT_EQ(std::memcmp(s.m_aBytes, t.m_aBytes, sizeof s.m_aBytes), 0);
  EXPECT_EQ(running, m_race->GetRaceClock());

  // A race from the same grid with the same inputs gives the same bits.
  const int32_t seed = m_db->m_poRaceMng->m_poQuickRace->m_iSeed;
  auto run = [&] {
    m_db->m_poRaceMng->m_poQuickRace->m_iSeed = seed;  // the same grid
    StartRace();
    ToTheGreenLight();
    m_input.values[0] = 120;
    m_input.values[4] = 12;  // a touch of right
    m_input.values[9] = 30;  // the rider down
    Frames(240);
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < 27; ++i) {
      uint8_t r[CKD_Vehicle::kStateSize];
      m_vm->GetVehicle(i)->SaveState(r);
      hash = RaceFnv(r, sizeof r, hash);
    }
    return hash;
  };
  const uint64_t first = run();
  EXPECT_EQ(run(), first);
  // Recorded once in the test and the optimised builds alike; a change
  // means the race's arithmetic, the sample bikes or riders, the test track or the
  // riding assists changed (or the start: the second run's throttle, left
  // open from the first, waits for the green light on the held bike).
  EXPECT_EQ(first, 0x8bb4319f162d9715ull);
}

// The hash of every vehicle's record after each of n frames.
std::vector<uint64_t> RaceTrace(CRace& race, CKD_VehicleManager& vm, int n) {
  std::vector<uint64_t> trace;
  for (int f = 0; f < n; ++f) {
    race.UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < vm.GetVehicleCount(); ++i) {
      uint8_t r[CKD_Vehicle::kStateSize];
      vm.GetVehicle(i)->SaveState(r);
      hash = RaceFnv(r, sizeof r, hash);
    }
    trace.push_back(hash);
  }
  return trace;
}

TEST_F(QuickRace, ARestartAfterLeavingTheRoadRunsAsAFreshRace) {
  const int32_t seed = m_db->m_poRaceMng->m_poQuickRace->m_iSeed;
  auto fresh = [&] {
    m_db->m_poRaceMng->m_poQuickRace->m_iSeed = seed;  // the same grid
    StartRace();
    ToTheGreenLight();
  };
  auto ride = [&] {
    std::memset(m_input.values, 0, sizeof m_input.values);
    m_input.values[0] = 120;
    m_input.values[4] = 10;  // a touch of right
    return RaceTrace(*m_race, *m_vm, 300);
  };
  fresh();
  // Full throttle, full left lock and the rider thrown left: the human bike
  // leaves the road.
  CKD_Vehicle* human = m_race->GetHumanVehicle(0);
  ASSERT_NE(human, nullptr);
  m_input.values[0] = 127;
  m_input.values[3] = 127;
  m_input.values[8] = 127;
  float widest = 0.0f;
  for (int f = 0; f < 420; ++f) {
    Frames(1);
    const float off = human->GetPilot()->Follower().GetLateralOffset(human->Physics()->m_Body.m_vPosition);
    widest = std::fmax(widest, std::fabs(off));
  }
  EXPECT_GT(widest, 8.0f);
  // Restart the race that exists (a second CreateRace), then ride.
  std::memset(m_input.values, 0, sizeof m_input.values);
  ASSERT_EQ(CreateRace(&m_input), m_race);
  m_vm->GetAIManager()->SetSeed(kAISeed);
  // The one thing a restart keeps is the kept best lap (a time attack's
  // best across restarts); the loop above may have set one.
  for (int i = 0; i < 27; ++i) m_vm->GetVehicle(i)->GetEntry()->m_oTime.m_fKeptBestLap = 3600.0f;
  ToTheGreenLight();
  const std::vector<uint64_t> restarted = ride();
  // A fresh race from the same grid, ridden the same way.
  fresh();
  const std::vector<uint64_t> expected = ride();
  ASSERT_EQ(restarted.size(), expected.size());
  for (size_t f = 0; f < expected.size(); ++f) {
    ASSERT_EQ(restarted[f], expected[f]) << "frame " << f;
  }
}

// The test track's mobile objects: three cones across the main straight
// and a box on the far verge. The pole bike knocks the cone in its line and
// passes the others; a ghost copy rides through every object.
TEST_F(QuickRace, ThePoleBikeKnocksTheConeInItsLine) {
  for (bool ghost : {false, true}) {
    SCOPED_TRACE(ghost ? "ghost" : "racing");
    StartRace();
    ToTheGreenLight();
    CKD_MobObjMngr* m = m_vm->GetMobObjMngr();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->m_iNumObjects, 4);
    EXPECT_TRUE(m->m_bEnabled);
    std::vector<GVector3> before;
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(m->m_apObjects[i]->IsPlaced()) << i;
      before.push_back(m->m_apObjects[i]->m_Body.m_vPosition);
    }
    // The file's order: cone 1 in the pole bike's line, cone 2 across the road.
    CKD_Vehicle* human = m_race->GetHumanVehicle(0);
    ASSERT_NE(human, nullptr);
    EXPECT_NEAR(before[0].x, human->Physics()->m_Body.m_vPosition.x, 0.2f);
    EXPECT_NEAR(before[1].x, -before[0].x, 0.2f);
    if (ghost) human->Physics()->m_wFlags |= CKD_VehicleManager::kDriveGhost;
    // Without the steering assistance, which would lean the bike onto the
    // racing line and past the cone.
    human->Physics()->m_Realism.m_bSteeringAssist = 0;
    // Full throttle until the bike is well past the cones (at most 20 s).
    m_input.values[0] = 127;
    for (int f = 0; f < 1200 && human->Physics()->m_Body.m_vPosition.z < 115.0f; ++f) Frames(1);
    m_input.values[0] = 0;
    ASSERT_GE(human->Physics()->m_Body.m_vPosition.z, 115.0f);
    const float knocked = (m->m_apObjects[0]->m_Body.m_vPosition - before[0]).Length();
    if (ghost)
      EXPECT_LT(knocked, 0.05f);
    else
      EXPECT_GT(knocked, 0.5f);
    EXPECT_LT((m->m_apObjects[1]->m_Body.m_vPosition - before[1]).Length(), 0.05f);
    EXPECT_LT((m->m_apObjects[3]->m_Body.m_vPosition - before[3]).Length(), 0.05f);
  }
}

// The player's pad rumbles with a jolt at a wall only while the race runs
// at normal speed: in slow motion, fast forward, with the clock held or
// paused it falls still.
TEST_F(QuickRace, ThePadRumblesOnlyAtNormalSpeed) {
  ToTheGreenLight();
  CKD_Vehicle* human = m_race->GetHumanVehicle(0);
  ASSERT_NE(human, nullptr);
  ASSERT_EQ(m_vm->GetVehiclePad(human->GetPlayComponent()->m_iVehicleIndex), 2);
  m_input.values[0] = 127;
  Frames(60);
  struct Case {
    const char* what;
    int speed;
    bool held;
    bool rumbles;
  } cases[] = {
      {"normal speed", 3, false, true},
      {"slow motion", 2, false, false},
      {"normal again", 3, false, true},
      {"fast forward", 4, false, false},
      {"held clock", 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_race->SetTimeSpeed(c.speed);
    if (c.held) m_race->HoldRaceClock();
    human->GetPlayComponent()->RecordCollision(CKD_PlayComponent::kCollisionWall, 900.0f, 0, 0);
    m_input.motor = -1.0f;
    Frames(3);
    if (c.rumbles)
      EXPECT_GT(m_input.motor, 0.0f);
    else
      EXPECT_EQ(m_input.motor, 0.0f);
    m_race->ReleaseRaceClock();
  }
  m_race->SetTimeSpeed(3);
  m_input.motor = -1.0f;
  m_race->SetPause(true, 1);
  EXPECT_EQ(m_input.motor, 0.0f);
}

// A bike that rides into the pit box tells the race's listeners (the HUD,
// the online results, the flow) with its index.
TEST_F(QuickRace, ThePitBoxIsAnnouncedWithTheVehicle) {
  struct Listener : IObject {
    void OnEvent(IObject*, int32_t code, int32_t argument) override {
      if (code == CAbsRace::NOTIFY_PIT_BOX) vehicles.push_back(argument);
    }
    std::vector<int32_t> vehicles;
  } listener;
  ToTheGreenLight();
  m_race->AddListener(&listener);
  Bike(5).SendEvent(CKD_PhysicsComponent::kEventToPitBox, 5);
  m_race->RemoveListener(&listener);
  EXPECT_EQ(listener.vehicles, std::vector<int32_t>{5});
}

// The race's weather picks the climate of its after-effect cameras.
TEST_F(QuickRace, TheCamerasTakeTheRacesWeather) {
  struct Case {
    int32_t weather;
    int32_t climate;
  } cases[] = {{DB::WEATHER_SUNNY, 1}, {DB::WEATHER_WET, 2}, {DB::WEATHER_CLOUDY, 3}, {DB::WEATHER_RAINY, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weather);
    m_db->m_poRaceMng->m_poQuickRace->m_eWeather = c.weather;
    StartRace();
    ASSERT_NE(m_race->GetRaceViewManager(), nullptr);
    EXPECT_EQ(m_race->GetRaceViewManager()->GetWeather(), c.climate);
  }
}

TEST_F(QuickRace, ATrackWithoutObjectsHasNoneToStep) {
  m_db->m_poRaceMng->SetTrack(m_db->m_poTracks->FindByKey("Valverde"));
  StartRace();
  ASSERT_TRUE(m_race->IsTrackLoaded());
  ASSERT_NE(m_vm->GetMobObjMngr(), nullptr);
  EXPECT_EQ(m_vm->GetMobObjMngr()->m_iNumObjects, 0);
  EXPECT_FALSE(m_vm->GetMobObjMngr()->m_bEnabled);
  m_vm->UpdateMobileObjects(1.0f / 120.0f);  // nothing to do
  EXPECT_EQ(m_vm->LoadMobileObjects("Tracks\\no_such_track.mob"), 0);
  EXPECT_EQ(m_vm->LoadMobileObjects(nullptr), 0);
}

// A distant object waits until a bike at the closing speed could reach it:
// 180 m from every bike at 1/120 s, 240 substeps.
TEST_F(QuickRace, ADistantObjectWaitsUntilABikeCouldReachIt) {
  char dir[] = "/tmp/orv_mobobj_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/far.mob";
  const GVector3 pole = Bike(0).m_Body.m_vPosition;
  char text[160];
  std::snprintf(text, sizeof text, "MobileObjects 1\nMO_Cone01 %.3f %.3f %.3f 0 -0.18 0 -0.18 0.18 0.5 0.18\n", pole.x,
                pole.y, pole.z + 180.0f);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
  const int made = m_vm->LoadMobileObjects(path.c_str());
  std::filesystem::remove_all(dir);
  ASSERT_EQ(made, 1);
  CKD_MobObjMngr* m = m_vm->GetMobObjMngr();
  const float dt = 1.0f / 120.0f;
  m_vm->UpdateMobileObjects(dt);
  EXPECT_NEAR(m->m_aiDelay[0], 240, 1);
  const int32_t delay = m->m_aiDelay[0];
  m_vm->UpdateMobileObjects(dt);
  EXPECT_EQ(m->m_aiDelay[0], delay - 1);
}

}  // namespace
