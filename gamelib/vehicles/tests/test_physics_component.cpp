// The physics component: its sub-step timing, parameter sets and drive
// modes, placing, heading, events to its listeners and its snapshot record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/vehicles/tests/RaceRig.h"
#include "libs/physics/PhysicsReport.h"

namespace {

using ORV::GVector3;
using Physics::Vehicle;
using Physics::Wheel;
using racerig::Race;

// With the defaults a step runs both sub-steps and integrates once in each, so one Step() gives
// two integrations of 1/120 s that add up to 1/60 s.
TEST(PhysicsComponentSteps, DefaultsIntegrateOncePerSubstepAndShortKindsSkipTheSecond) {
  Race race(racerig::Straight(), 2);
  race.Place(0, -3.0f, 0.0f);
  race.Place(1, 3.0f, 0.0f);
  EXPECT_EQ(race.Bike(0).m_Params.iIterations, 1);
  EXPECT_EQ(race.Bike(0).m_iSubsteps, 2);
  race.Step();
  EXPECT_EQ(race.integrations[0], 2);
  EXPECT_FLOAT_EQ(race.times[0], 1.0f / 120.0f);

  // An AI kind of one sub-step per step: the whole step in sub-step 0, and
  // neither integrated nor collided in sub-step 1.
  race.race.steps.m_iAISubsteps = 1;
  // The setting is lowered before the mode switch because the bike is expected to hold the new
  // sub-step count as soon as SetDriveMode returns.
  race.Bike(1).SetDriveMode(Vehicle::kAI, nullptr);
  ASSERT_EQ(race.Bike(1).m_iSubsteps, 1);
  // Both counters go back to zero so that the totals below belong to the two Substep calls alone.
  race.integrations.assign(2, 0);
  // The throttle stays applied through sub-step 1, so integrating the bike there would move its
  // state and show up in the byte comparison.
  race.Bike(1).m_cThrottle = 127;
  race.Substep(0);
  EXPECT_FLOAT_EQ(race.times[1], 1.0f / 60.0f);
  // The snapshot has to be taken between the two sub-steps; filling it inside a lambda lets the
  // result be const.
  const SKD_PhysicsComponentState before = [&] {
    SKD_PhysicsComponentState s;
    race.Bike(1).SaveState(s);
    return s;
  }();
  race.Substep(1);
  EXPECT_EQ(race.integrations[0], 2);
  EXPECT_EQ(race.integrations[1], 1);
  SKD_PhysicsComponentState after;
  race.Bike(1).SaveState(after);
  EXPECT_EQ(std::memcmp(before.m_aBytes, after.m_aBytes, sizeof after.m_aBytes), 0);
}

TEST(PhysicsComponentSets, DriveModesSwitchTheSets) {
  Race race(racerig::Straight(), 1);
  CKD_PhysicsComponent& b = race.Bike(0);
  // If both pointers named the same set, the checks below could not tell which one a mode had
  // chosen.
  ASSERT_NE(b.m_pHumanParameterSet, b.m_pAIParameterSet);
  struct Case {
    uint16_t mode;
    uint16_t flags;
    bool aiSet;
  };
  // The third case adds a second bit to the AI mode: the set must follow the AI bit rather than an
  // exact match of the mode, and the extra bit must survive in the flags.
  const Case cases[] = {{Vehicle::kAI, Vehicle::kAI, true},
                        {Vehicle::kHuman, Vehicle::kHuman, false},
                        {Vehicle::kAI | Vehicle::kNoSlipstream, Vehicle::kAI | Vehicle::kNoSlipstream, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Every case starts from a human bike, so flags left by the case before cannot decide the
    // result. For the AI cases the human bit must then be gone.
    b.m_wFlags = Vehicle::kHuman;
    b.SetDriveMode(c.mode, nullptr);
    EXPECT_EQ(b.m_wFlags, c.flags);
    EXPECT_EQ(b.m_pParameterSet, c.aiSet ? b.m_pAIParameterSet : b.m_pHumanParameterSet);
    // An AI rider rides with the automatic box and the rider logic forced on.
    EXPECT_EQ(b.m_Realism.m_bAutomatic, c.aiSet ? 1 : b.m_pVehicleEntry->m_Realism.m_bAutomatic);
    EXPECT_EQ(race.Vehicle(0).riderLogic, c.aiSet ? 1 : 0);
  }
}

// The first read obeys the start bit and clears it, leaving only the human flag. The second read
// therefore goes by the drive mode again and returns to the human set.
TEST(PhysicsComponentSets, StartOnTheAISetBitIsReadOnce) {
  Race race(racerig::Straight(), 1);
  CKD_PhysicsComponent& b = race.Bike(0);
  b.m_wFlags = Vehicle::kHuman | CKD_PhysicsComponent::kStartOnAISet;
  b.ReadProperties(false);
  EXPECT_EQ(b.m_pParameterSet, b.m_pAIParameterSet);
  EXPECT_EQ(b.m_wFlags, Vehicle::kHuman);
  b.ReadProperties(false);
  EXPECT_EQ(b.m_pParameterSet, b.m_pHumanParameterSet);
}

TEST(PhysicsComponentSets, MissingFoldersAndLongNamesKeepTheBuiltInValues) {
  struct Case {
    const char* human;
    const char* ai;
    std::string bike;
    const char* report;
    float humanMass;
  };
  // A mass of 200 shows that the human set was read, 2000 that the built-in value stayed. A null
  // folder and an empty one both count as missing. A missing AI folder leaves the human set
  // readable, while an overlong bike name stops it from being read.
  const Case cases[] = {
      {"Human", "AI", "rig", nullptr, 200.0f},
      {nullptr, "AI", "rig", "Missing Human Path", 2000.0f},
      {"Human", "", "rig", "Missing AI Path", 200.0f},
      {"Human", "AI", std::string(300, 'b'), "parameter path too long", 2000.0f},
  };
  Race race(racerig::Straight(), 1);
  CKD_PhysicsComponent& b = race.Bike(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bike.size());
    // The strings in cases are declared before race and so outlive it, which keeps this pointer
    // valid for as long as the entry exists.
    race.Vehicle(0).entry.m_pcBikeDirectory = c.bike.c_str();
    b.SetParameterFolders(c.human, c.ai);
    // Reports are cleared after the folders are set, so the text and count checked below come from
    // this read alone.
    Physics::ResetReports();
    b.ReadProperties(false);
    if (c.report)
      EXPECT_STREQ(Physics::GetLastReport(), c.report);
    else
      EXPECT_EQ(Physics::GetReportCount(), 0u);
    EXPECT_EQ(b.m_pHumanParameterSet->m_Vehicle.fMass, c.humanMass);
    EXPECT_EQ(b.m_Params.fMass, c.humanMass);  // a human bike: the human set is applied
  }
}

// Each call takes 1/120 s off 0.02 s, giving about 0.0117 and then 0.0033. The third would end
// near -0.005 and is set to -1 instead, where the fourth call leaves it.
TEST(PhysicsComponentSteps, RecoveryTimeCountsDownToExactlyMinusOne) {
  Race race(racerig::Straight(), 1);
  race.Place(0, 0.0f, 0.0f);
  CKD_PhysicsComponent& b = race.Bike(0);
  b.m_State.m_fRecoveryTime = 0.02f;
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    b.PostIntegrate(1.0f / 120.0f);
    seen.push_back(b.m_State.m_fRecoveryTime);
  }
  EXPECT_FLOAT_EQ(seen[0], 0.02f - 1.0f / 120.0f);
  EXPECT_FLOAT_EQ(seen[1], 0.02f - 2.0f / 120.0f);
  // These are exact comparisons because -1 is a fixed mark and not the result of a subtraction;
  // the running values above need the float tolerance.
  EXPECT_EQ(seen[2], -1.0f);
  EXPECT_EQ(seen[3], -1.0f);
  // An inactive vehicle is left alone.
  b.m_State.m_fRecoveryTime = 1.0f;
  race.Vehicle(0).active = false;
  // A step of 0.5 s would visibly lower the 1.0 set above, so an unchanged value proves that the
  // call did nothing.
  b.PostIntegrate(0.5f);
  EXPECT_EQ(b.m_State.m_fRecoveryTime, 1.0f);
}

TEST(PhysicsComponentPose, PlaceAtSetsThePoseAndResets) {
  Race race(racerig::Straight(), 1);
  CKD_PhysicsComponent& b = race.Bike(0);
  // Momentum, lean and brake condition get values away from rest first, since otherwise a reset
  // that did nothing would pass.
  b.m_Body.m_vMomentum = GVector3(100.0f, 0.0f, 3.0f);
  b.m_Body.m_vAngularMomentum = GVector3(1.0f, 2.0f, 3.0f);
  b.m_State.m_fBrakeCondition = 0.5f;
  b.m_State.m_fLeanAngle = 0.4f;
  const GVector3 forward(0.6f, 0.0f, 0.8f), up(0.0f, 1.0f, 0.0f);
  b.PlaceAt(GVector3(5.0f, 1.0f, 7.0f), forward, up, false, 0.55f);
  // The last argument is a height above the given point: 1.0 + 0.55 = 1.55. The reference point
  // must move along with the body.
  EXPECT_EQ(b.m_Body.m_vPosition, GVector3(5.0f, 1.55f, 7.0f));
  EXPECT_EQ(b.m_vReferencePoint, b.m_Body.m_vPosition);
  EXPECT_EQ(b.m_Body.m_vMomentum, GVector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(b.m_Body.m_vAngularMomentum, GVector3(0.0f, 0.0f, 0.0f));
  EXPECT_NEAR(b.m_Body.ZAxis().x, 0.6f, 1e-6f);
  EXPECT_NEAR(b.m_Body.XAxis().x, 0.8f, 1e-6f);  // lateral = up x forward
  EXPECT_NEAR(b.m_Body.XAxis().z, -0.6f, 1e-6f);
  EXPECT_NEAR(b.m_Body.YAxis().y, 1.0f, 1e-6f);
  EXPECT_EQ(b.m_State.m_fLeanAngle, 0.0f);
  EXPECT_EQ(b.m_State.m_fBrakeCondition, 0.5f);  // kept
  // Only the fourth argument differs from the first call, so the restored brake condition is due
  // to it.
  b.PlaceAt(GVector3(5.0f, 1.0f, 7.0f), forward, up, true, 0.55f);
  EXPECT_EQ(b.m_State.m_fBrakeCondition, 1.0f);  // a full reset restores it
}

// The heading must come out at full length however steep the bike stands. At a pitch of 1.4 rad
// the level part of forward is only cos 1.4, about 0.17, so it has to be normalized.
TEST(PhysicsComponentPose, HeadingMatrixTurnsOnlyAboutTheVertical) {
  Race race(racerig::Straight(), 1);
  CKD_PhysicsComponent& b = race.Bike(0);
  const float yaws[] = {0.0f, 0.7f, -2.0f, 3.0f};
  const float pitches[] = {0.0f, 0.3f, 1.4f};  // flat, nose up, on the rear wheel
  for (float yaw : yaws) {
    for (float pitch : pitches) {
      SCOPED_TRACE(testing::Message() << "yaw " << yaw << " pitch " << pitch);
      const GVector3 heading(std::sin(yaw), 0.0f, std::cos(yaw));
      const GVector3 forward = heading * std::cos(pitch) + GVector3(0.0f, std::sin(pitch), 0.0f);
      // Taken from the world vertical and the level heading, the lateral axis stays horizontal at
      // every pitch; forward and lateral then give the tilted up axis.
      const GVector3 lateral = (GVector3(0.0f, 1.0f, 0.0f) ^ heading).Normalized();
      const GVector3 up = forward ^ lateral;
      b.PlaceAt(GVector3(0.0f, 0.0f, 0.0f), forward, up, false, 0.0f);
      const ORV::GMatrix m = b.GetHeadingMatrix();
      // Row 2 of the matrix holds the heading and row 0 the lateral axis.
      EXPECT_NEAR(m.m[2][0], heading.x, 1e-5f);
      EXPECT_NEAR(m.m[2][2], heading.z, 1e-5f);
      EXPECT_NEAR(m.m[0][0], lateral.x, 1e-5f);
      EXPECT_NEAR(m.m[0][2], lateral.z, 1e-5f);
      EXPECT_EQ(m.m[1][1], 1.0f);
      EXPECT_EQ(m.m[2][1], 0.0f);
      EXPECT_EQ(m.m[3][0], 0.0f);
    }
  }
}

class EventLog : public IObject {
 public:
  void OnEvent(IObject* sender, int32_t a, int32_t b) override { events.push_back({sender, a, b}); }
  struct Event {
    IObject* sender;
    int32_t code, argument;
  };
  std::vector<Event> events;
};

TEST(PhysicsComponentEvents, ListenersHearTheBike) {
  Race race(racerig::Straight(), 1);
  CKD_PhysicsComponent& b = race.Bike(0);
  EventLog race1, hud;
  ASSERT_TRUE(b.AddListener(&race1));
  ASSERT_TRUE(b.AddListener(&hud));
  b.SendEvent(CKD_PhysicsComponent::kEventFall, 4);
  b.SendEvent(CKD_PhysicsComponent::kEventRider, 2);
  ASSERT_EQ(hud.events.size(), 2u);
  // The sender arrives as an IObject pointer, so the bike is converted to that base before the
  // addresses are compared.
  EXPECT_EQ(hud.events[0].sender, static_cast<IObject*>(&b));
  // The literal numbers pin the event codes, so renumbering the constants fails here.
  EXPECT_EQ(hud.events[0].code, 108);
  EXPECT_EQ(hud.events[0].argument, 4);
  EXPECT_EQ(hud.events[1].code, 107);
  EXPECT_EQ(race1.events.size(), 2u);
  // The two logs are declared after race and are destroyed before it, so the bike must drop its
  // pointers to them first.
  b.RemoveAllListeners();
}

TEST(PhysicsComponentNeighbours, TimesLateStartGripAndInputs) {
  Race race(racerig::Straight(), 3);
  CKD_PhysicsComponent& b = race.Bike(2);
  EXPECT_EQ(b.GetCurrentLapTime(), 12.0f);
  EXPECT_EQ(b.GetLastLapTime(), 92.0f);
  EXPECT_EQ(b.GetRaceTime(), 302.0f);
  race.Vehicle(2).lateStart = 2.5f;
  b.SetLateStartDelay();
  EXPECT_EQ(b.m_State.m_fRecoveryTime, 2.5f);
  // The same call on an AI bike ignores the late start of 2.5 s and overwrites the recovery time
  // with zero.
  b.SetDriveMode(Vehicle::kAI, nullptr);
  b.SetLateStartDelay();
  EXPECT_EQ(b.m_State.m_fRecoveryTime, 0.0f);
  float grip = 0.0f, weight = 0.0f;
  b.GetRearGrip(grip, weight);
  EXPECT_EQ(grip, b.Rear().m_oParams.fGrip);
  EXPECT_FLOAT_EQ(weight, grip * 9.81f);
  // An input of 3 is limited to 1 and leaves the second AI input at zero.
  b.SetAIFrontInput(3.0f);
  EXPECT_EQ(b.m_afAIInput[0], 1.0f);
  EXPECT_EQ(b.m_afAIInput[1], 0.0f);
}

TEST(PhysicsComponentState, RecordRoundTripsByteForByteAndBadOnesAreBounded) {
  Race race(racerig::Straight(), 2);
  race.Place(0, 0.0f, 0.0f);
  // The second bike stands elsewhere, so its state can match the first one's only through the
  // loaded record.
  race.Place(1, 3.0f, 40.0f);
  CKD_PhysicsComponent& a = race.Bike(0);
  // Ninety steps with steering that runs from -20 to 19 and starts over fill the record with
  // values of a moving bike.
  for (int s = 0; s < 90; ++s) {
    a.m_cThrottle = 110;
    a.m_cSteer = static_cast<int8_t>(s % 40 - 20);
    race.Step();
  }
  a.m_iOffTrackSegment = 17;
  a.m_fGroundDrop = 0.25f;
  SKD_PhysicsComponentState first;
  a.SaveState(first);
  EXPECT_EQ(a.m_bRealismApplied, 0);
  static_assert(SKD_PhysicsComponentState::kSize == 576);
  CKD_PhysicsComponent& c = race.Bike(1);
  // Saving again from the other bike and comparing all the bytes covers each stored field,
  // including ones with no check of their own below.
  ASSERT_TRUE(c.LoadState(first));
  SKD_PhysicsComponentState second;
  c.SaveState(second);
  EXPECT_EQ(std::memcmp(first.m_aBytes, second.m_aBytes, sizeof first.m_aBytes), 0);
  EXPECT_EQ(c.m_Body.m_vPosition, a.m_Body.m_vPosition);
  EXPECT_EQ(c.m_iOffTrackSegment, 17);
  EXPECT_EQ(c.Front().m_poTerrain, a.Front().m_poTerrain);

  // A record from outside with a triangle the map does not have and a
  // terrain beyond the table: the walker is lost, the terrain is type 0.
  SKD_PhysicsComponentState bad = first;
  // The offsets 36 and 40 count from the start of the first wheel's block, which is the front
  // wheel's, as the checks on Front() show.
  const size_t wheel = SKD_PhysicsComponentState::kWheels;
  const uint32_t huge = 0x7FFFFFF0u, type = 999;
  std::memcpy(bad.m_aBytes + wheel + 36, &type, 4);  // surface type
  std::memcpy(bad.m_aBytes + wheel + 40, &huge, 4);  // walker triangle
  Physics::ResetReports();
  // Bad wheel values do not make the load fail: each is reported and replaced by a bounded one, so
  // callers cannot rely on the return value to detect them.
  EXPECT_TRUE(c.LoadState(bad));
  EXPECT_GE(Physics::GetReportCount(), 2u);
  EXPECT_EQ(c.Front().m_oGround.m_iTriIndex, -1);
  EXPECT_EQ(c.Front().m_oPatch.m_iSurfaceType, 0);
}

}  // namespace
