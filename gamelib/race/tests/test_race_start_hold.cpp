// A player who holds the throttle from the first frame of a race: the grid
// show, the riders' walk to their places and the countdown keep his bike
// on its grid place, the lights run and the race starts, on a fast machine
// and on a loaded one whose frames last a fifth of a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/tests/RaceSampleData.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"

namespace {

// Player 0's map with the accelerate action (action 0) fully open.
class ThrottleHeld : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t action) override { return action == 0 ? 127 : 0; }
};

class RaceStartHold : public RaceSampleData {
 protected:
  // A one-lap quick race of the player (on pole) and computer riders.
  void Create(const char* track = "TestRing", int opponents = 5) {
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    rm->SetTrack(m_db->m_poTracks->FindByKey(track));
    ASSERT_NE(rm->m_poTrack, nullptr) << track;
    rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
    m_db->SetGameMode(DB::QUICKRACE);
    CDB_QuickRace* qr = rm->m_poQuickRace;
    qr->m_uOpponents = static_cast<uint8_t>(opponents);
    qr->m_uStartPosition = 0;
    qr->Prepare();
    qr->m_iSeed = 20091;
    SKD_RaceParameters* p = qr->BuildRaceParameters();
    ASSERT_NE(p, nullptr);
    p->m_iLaps = 1;
    DestroyRace();
    SetCurrentRaceParameters(p);
    m_race = CreateRace(&m_input);
    ASSERT_NE(m_race, nullptr);
  }
  float FromPlace(int i) const {
    const CKD_PhysicsComponent* p = m_race->GetVehicleManager()->GetVehicle(i)->Physics();
    return (p->m_Body.m_vPosition - m_places[i]).Length();
  }

  ThrottleHeld m_input;
  CAbsRace* m_race = nullptr;
  std::vector<ORV::GVector3> m_places;
};

TEST_F(RaceStartHold, AThrottleHeldThroughTheGridShowWaitsForTheLights) {
  for (const float frame : {1.0f / 60.0f, 0.2f}) {
    SCOPED_TRACE(frame);
    Create();
    ASSERT_FALSE(HasFatalFailure());
    const int human = m_race->GetHumanVData(0)->m_iIndex;
    m_places.clear();
    for (int i = 0; i < m_race->GetVehicleCount(); ++i)
      m_places.push_back(m_race->GetVehicleManager()->GetVehicle(i)->Physics()->m_Body.m_vPosition);
    // The grid's pages give their signals as they come; the player never
    // presses the grid page's button, so the riders take their places in
    // their own time.
    std::vector<int32_t> states{m_race->GetRaceState()};
    float worst = 0.0f, placing = 0.0f;
    const int frames = static_cast<int>(120.0f / frame);
    for (int f = 0; f < frames && m_race->GetRaceState() != CAbsRace::STATE_RACING; ++f) {
      if (m_race->GetAwaitedTrigger() != CAbsRace::TRIGGER_SKIP_GRID_WAIT) m_race->SetAwaitedTrigger();
      if (m_race->GetRaceState() == CAbsRace::STATE_GRID_PLACES) placing += frame;
      m_race->UpdateFrame(frame, frame);
      if (m_race->GetRaceState() != states.back()) states.push_back(m_race->GetRaceState());
      if (m_race->GetRaceState() != CAbsRace::STATE_RACING)
        for (int i = 0; i < m_race->GetVehicleCount(); ++i) worst = std::max(worst, FromPlace(i));
    }
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_LT(worst, 1.0f) << "a bike left its grid place before the start";
    // Held on their places, the riders are in them at once: the player does
    // not watch a still field under dark lights for the length of a lap.
    EXPECT_LE(placing, 1.0f);
    // From the green light the throttle takes the player away.
    for (int f = 0; f < static_cast<int>(3.0f / frame); ++f) m_race->UpdateFrame(frame, frame);
    EXPECT_GT(FromPlace(human), 5.0f);
    EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_RACING);
  }
}

}  // namespace

namespace {

// The racing state ends only at the flag: a player who skips the riders'
// walk to their places (the grid page's button) and holds the throttle from
// the grid gets a race that runs on, at a smooth frame rate and at a loaded
// machine's fifth of a second a frame.
TEST_F(RaceStartHold, ASkippedGridWalkLeadsToARaceThatRunsOn) {
  for (const float frame : {1.0f / 60.0f, 0.2f, 0.5f, 1.0f}) {
    SCOPED_TRACE(frame);
    Create();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<int32_t> states{m_race->GetRaceState()};
    for (int f = 0; f < static_cast<int>(60.0f / frame) && m_race->GetRaceState() != CAbsRace::STATE_RACING; ++f) {
      m_race->SetAwaitedTrigger();
      m_race->UpdateFrame(frame, frame);
      if (m_race->GetRaceState() != states.back()) states.push_back(m_race->GetRaceState());
    }
    ASSERT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    // Ten seconds of racing: nobody rides a lap of the ring in that time.
    for (int f = 0; f < static_cast<int>(10.0f / frame); ++f) {
      m_race->UpdateFrame(frame, frame);
      if (m_race->GetRaceState() != states.back()) states.push_back(m_race->GetRaceState());
    }
    EXPECT_EQ(states.back(), CAbsRace::STATE_RACING) << "race clock " << m_race->GetRaceClock();
    EXPECT_FALSE(m_race->IsRaceOver());
  }
}

}  // namespace

namespace {

// From the grid to the flag the race passes each of its states once, in
// order, and takes the flag only after the lap has been ridden, whatever
// the frame rate: a race does not end at the start line.
TEST_F(RaceStartHold, TheRaceTakesItsStatesInOrderAndTheFlagAfterTheLap) {
  for (const float frame : {1.0f / 60.0f, 0.2f}) {
    SCOPED_TRACE(frame);
    Create();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<int32_t> states{m_race->GetRaceState()};
    float clockAtFlag = -1.0f;
    for (int f = 0; f < static_cast<int>(240.0f / frame) && m_race->GetRaceState() != CAbsRace::STATE_FINISHED; ++f) {
      m_race->SetAwaitedTrigger();
      // The throttle held from the grid; from the green light the race's
      // autopilot steers the player round the lap.
      if (m_race->GetRaceState() == CAbsRace::STATE_RACING && !m_race->GetHumanVehicle(0)->Physics()->IsAI())
        m_race->SetAutopilot(true);
      const float before = m_race->GetRaceClock();
      m_race->UpdateFrame(frame, frame);
      if (m_race->GetRaceState() != states.back()) {
        states.push_back(m_race->GetRaceState());
        if (states.back() == CAbsRace::STATE_FINISHED) clockAtFlag = before;
      }
    }
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The test ring's lap takes the fastest rider more than twenty seconds.
    EXPECT_GT(clockAtFlag, 20.0f);
    const SKD_RaceVehicleData* me = m_race->GetHumanVData(0);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->m_poTimes->m_iLaps, 1);
    EXPECT_TRUE(me->m_poTimes->m_uFinished);
  }
}

}  // namespace

namespace {

// With the realism options as a new player finds them, the steering
// assistance rides a player who only holds the throttle round a lap of
// each sample track: it leans for the corners and brakes for them, the
// bike never falls nor runs off the track for more than a moment, and from
// pole the player keeps a place on the podium.
TEST_F(RaceStartHold, AThrottleHeldWithTheDefaultAssistsRidesALapOfEachTrack) {
  for (const char* track : {"TestRing", "Valverde", "LagoNero", "Cortavento"}) {
    SCOPED_TRACE(track);
    Create(track, 3);
    ASSERT_FALSE(HasFatalFailure());
    const SKD_RaceVehicleData* me = m_race->GetHumanVData(0);
    ASSERT_NE(me, nullptr);
    CKD_Vehicle* bike = m_race->GetVehicleManager()->GetVehicle(me->m_iIndex);
    EXPECT_TRUE(bike->Physics()->m_Realism.m_bSteeringAssist) << "the default preset's steering assistance";
    int falls = 0, offTrack = 0, autopiloted = 0;
    bool down = false;
    for (int f = 0; f < 60 * 400 && m_race->GetRaceState() != CAbsRace::STATE_FINISHED; ++f) {
      m_race->SetAwaitedTrigger();
      m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
      const CKD_AIPilot* pilot = bike->GetPilot();
      const bool nowDown = pilot->GetState() == CKD_AIPilot::ST_FALLING || pilot->GetState() == CKD_AIPilot::ST_FALLEN;
      falls += nowDown && !down;
      down = nowDown;
      if (m_race->GetRaceState() == CAbsRace::STATE_RACING && !me->m_poTimes->m_uFinished) {
        offTrack += bike->Physics()->m_bOffTrack != 0;
        autopiloted += bike->Physics()->IsAI();
      }
    }
    EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_FINISHED) << "the player took the flag";
    EXPECT_TRUE(me->m_poTimes->m_uFinished);
    EXPECT_EQ(falls, 0);
    // A wheel over the edge for a moment is allowed: the computer riders
    // too run wide for up to a second and a half at a time.
    EXPECT_LE(offTrack, 90) << "frames off the track";
    EXPECT_EQ(autopiloted, 0) << "frames on the computer's physics";
    EXPECT_LE(me->m_poTimes->m_iPosition, 2) << "on the podium";
  }
}

}  // namespace

namespace {

// Player 0's map: a lean held from the start, the throttle opened later.
class LeanThenThrottle : public IKD_RaceInput {
 public:
  enum { kThrottle = 0, kLeft = 3 };
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t action) override {
    return (action == kLeft) || (action == kThrottle && m_bThrottle) ? 127 : 0;
  }
  bool m_bThrottle = false;
};

// A lean alone does not move a standing bike, however long it is held;
// the throttle opened under the held lean still takes it away.
TEST_F(RaceStartHold, AHeldLeanAloneLeavesTheBikeStandingAndTheThrottleStillMovesIt) {
  LeanThenThrottle input;
  CDB_RaceMng* rm = m_db->m_poRaceMng;
  rm->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
  rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
  m_db->SetGameMode(DB::QUICKRACE);
  CDB_QuickRace* qr = rm->m_poQuickRace;
  qr->m_uOpponents = 1;
  qr->m_uStartPosition = 0;
  qr->Prepare();
  SKD_RaceParameters* p = qr->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  DestroyRace();
  SetCurrentRaceParameters(p);
  m_race = CreateRace(&input);
  ASSERT_NE(m_race, nullptr);
  for (int f = 0; f < 60 * 120 && m_race->GetRaceState() != CAbsRace::STATE_RACING; ++f) {
    m_race->SetAwaitedTrigger();
    m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  }
  ASSERT_EQ(m_race->GetRaceState(), CAbsRace::STATE_RACING);
  const CKD_PhysicsComponent* bike = m_race->GetHumanVehicle(0)->Physics();
  const ORV::GVector3 start = bike->m_Body.m_vPosition;
  for (int f = 0; f < 60 * 36; ++f) m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_LT((bike->m_Body.m_vPosition - start).Length(), 1.0f) << "36 s of a lean without throttle";
  input.m_bThrottle = true;
  for (int f = 0; f < 60 * 5; ++f) m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_GT((bike->m_Body.m_vPosition - start).Length(), 10.0f) << "5 s of throttle under the lean";
}

}  // namespace

