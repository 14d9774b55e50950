// A parameter set and the player's set-up turned into working values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gamelib/vehicles/tests/RaceRig.h"

namespace {

using Physics::Wheel;

// Levels above 0 move the value towards the maximum factor and levels below 0 towards the minimum,
// each in a straight line: at 0.5 the result is 10 * (1 + 0.5 * 0.5) = 12.5, at -0.5 it is 10 * (1
// - 0.5 * 0.2) = 9.
TEST(SetupModify, InterpolatesTowardsTheLimits) {
  struct Case {
    float t, expected;
  };
  // value 10, max 1.5 (reached at +1), min 0.8 (reached at -1)
  const Case cases[] = {{0.0f, 10.0f}, {1.0f, 15.0f}, {-1.0f, 8.0f}, {0.5f, 12.5f}, {-0.5f, 9.0f}};
  for (const Case& c : cases) {
    // Modify writes its result back into v, so each case has to start from a fresh 10.
    float v = 10.0f;
    CKD_PhysicsComponent::Modify(c.t, v, 1.5f, 0.8f);
    EXPECT_FLOAT_EQ(v, c.expected) << c.t;
  }
}

// The scale runs backwards: the smallest file values give the largest tolerance, and 1 or more
// gives 0. The sample in between follows 100 * ln(2 - x) / ln(10000), so 0.025 becomes about 7.39.
// Values near 0 are a case of their own, since the formula would yield about 7.5 where 10000 is
// expected.
TEST(SetupModify, TolerancesFromTheFilesScale) {
  const float in[] = {0.0f, 0.0009f, 1.0f, 3.0f, 0.025f};
  const float out[] = {10000.0f, 10000.0f, 0.0f, 0.0f, 100.0f * std::log(1.975f) / std::log(10000.0f)};
  for (int i = 0; i < 5; ++i) {
    float v = in[i];
    CKD_PhysicsComponent::ToleranceFromFile(v);
    EXPECT_FLOAT_EQ(v, out[i]) << in[i];
  }
}

// Holds a player's bike whose set-up and parameter set the tests edit before calling
// ApplyParameterSet. The bike reaches the set-up through pointers in the vehicle entry, so a
// change to setup counts from the next apply on. vehicle must be declared before bike, which is a
// reference into it.
class ApplyParameters : public ::testing::Test {
 protected:
  ApplyParameters() {
    *Physics::GetTimeStep() = 1.0f / 120.0f;
    vehicle.entry.m_uFlags = SKD_PhysicsEntry::kFlagPlayer;
    vehicle.entry.m_pSetup = &setup;
    bike.m_pVehicleEntry = &vehicle.entry;
    bike.SetRace(&race);
    bike.m_wFlags = Physics::Vehicle::kHuman;
    // Limits that tell the set-up values apart.
    for (int i = 0; i < Physics::ModifierParams::kCount; ++i) {
      // The limits lie at different distances from 1, so a level taken with the wrong sign gives a
      // factor the tests notice: +1 means 1.5, -1 means 0.8.
      set.m_MaxModifiers[i] = 1.5f;
      set.m_MinModifiers[i] = 0.8f;
    }
  }
  // The time step is shared through a pointer, so a changed value would carry over into later
  // tests if it were not put back.
  ~ApplyParameters() override { *Physics::GetTimeStep() = 1.0f / 120.0f; }

  racerig::FakeVehicle vehicle;
  CKD_PhysicsComponent& bike = vehicle.physics;
  racerig::FakeRace race;
  SKD_BikeSetup setup;
  Physics::ParameterSet set;
};

TEST_F(ApplyParameters, SetupValuesScaleTheirTargets) {
  struct Case {
    int setting;
    float level;
    float factor;  // expected multiplier of the file's value
  };
  const Case cases[] = {{SKD_BikeSetup::kFrontPreload, 0.0f, 1.0f},
                        {SKD_BikeSetup::kFrontPreload, 1.0f, 1.5f},
                        {SKD_BikeSetup::kFrontPreload, -1.0f, 0.8f},
                        {SKD_BikeSetup::kFrontPreload, 0.5f, 1.25f},
                        {SKD_BikeSetup::kRearCompressionDamper, -1.0f, 0.8f},
                        {SKD_BikeSetup::kRearCompressionDamper, 1.0f, 1.5f}};
  const float grip = set.m_FrontWheel.fGrip;
  const float slope = set.m_RearWheel.fCompressionSlope;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setting << " at " << c.level);
    // Starts from a default set-up so that the level of the previous case does not mix with this
    // one.
    setup = SKD_BikeSetup{};
    setup.m_afValues[c.setting] = c.level;
    bike.ApplyParameterSet(&set);
    if (c.setting == SKD_BikeSetup::kFrontPreload) {
      EXPECT_FLOAT_EQ(bike.Front().m_oParams.fGrip, grip * c.factor);
      // The front setting must not reach the rear wheel, which keeps the file's grip.
      EXPECT_FLOAT_EQ(bike.Rear().m_oParams.fGrip, set.m_RearWheel.fGrip);
      // The rear preload stays neutral here, so a front factor of 1.5 gives (1.5 + 1) / 2 = 1.25
      // times the limit, and 0.8 gives 0.9.
      EXPECT_FLOAT_EQ(bike.m_Params.fLeanLimit, set.m_Vehicle.fLeanLimit * (1.0f + (c.factor - 1.0f) * 0.5f))
          << "the lean limit follows the mean preload";
    } else {
      // The rear slope follows the rear damper, as the front one the front.
      EXPECT_FLOAT_EQ(bike.Rear().m_oParams.fCompressionSlope, slope * c.factor);
      EXPECT_FLOAT_EQ(bike.Front().m_oParams.fCompressionSlope, set.m_FrontWheel.fCompressionSlope);
    }
  }
  // Without the player flag the set-up is not read.
  setup.m_afValues[SKD_BikeSetup::kFrontPreload] = 1.0f;
  // The front preload is still at +1, so a set-up read in spite of the cleared flag would show as
  // 1.5 times the grip.
  vehicle.entry.m_uFlags = 0;
  bike.ApplyParameterSet(&set);
  EXPECT_FLOAT_EQ(bike.Front().m_oParams.fGrip, grip);
}

TEST_F(ApplyParameters, ConversionsAndClamps) {
  struct Case {
    const char* what;
    // Captureless lambdas convert to plain function pointers, so check cannot see the set that
    // prepare changed. Where it needs a file value it takes one from a default ParameterSet, which
    // is right as long as prepare leaves that field alone.
    void (*prepare)(Physics::ParameterSet&, CKD_PhysicsComponent&);
    void (*check)(const CKD_PhysicsComponent&);
  };
  const Case cases[] = {
      {"no fall time: no forward falls",
       [](Physics::ParameterSet& s, CKD_PhysicsComponent&) { s.m_Vehicle.fFallTime = 0.0f; },
       [](const CKD_PhysicsComponent& b) {
         // A fall time of 0 is replaced by 1000, and the lean threshold goes up with it.
         EXPECT_EQ(b.m_Params.fFallTime, 1000.0f);
         EXPECT_EQ(b.m_Params.fFallLeanThreshold, 1000.0f);
       }},
      {"riding aid alone: no forward falls",
       [](Physics::ParameterSet& s, CKD_PhysicsComponent& b) {
         s.m_Vehicle.fFallTime = 2.0f;
         b.m_Realism.m_bHelp = 1;
       },
       [](const CKD_PhysicsComponent& b) {
         // The aid lifts the threshold alone; the file's fall time comes through unchanged, unlike
         // in the case above.
         EXPECT_EQ(b.m_Params.fFallTime, 2.0f);
         EXPECT_EQ(b.m_Params.fFallLeanThreshold, 1000.0f);
       }},
      {"low-speed brake multiplier 0.5",
       [](Physics::ParameterSet& s, CKD_PhysicsComponent&) { s.m_Vehicle.fFrontBrakeLowSpeedMultiplier = 0.5f; },
       [](const CKD_PhysicsComponent& b) { EXPECT_EQ(b.m_Params.fFrontBrakeLowSpeedMultiplier, 1.0f); }},
      {"low-speed brake multiplier 2",
       [](Physics::ParameterSet& s, CKD_PhysicsComponent&) { s.m_Vehicle.fFrontBrakeLowSpeedMultiplier = 2.0f; },
       [](const CKD_PhysicsComponent& b) { EXPECT_EQ(b.m_Params.fFrontBrakeLowSpeedMultiplier, 8.0f); }},
      {"1/120 s and one iteration: power laws are identities",
       [](Physics::ParameterSet& s, CKD_PhysicsComponent&) { s.m_Vehicle.fDriverSmorzer = 0.6f; },
       [](const CKD_PhysicsComponent& b) {
         // Raising to the power 1 must return the very same number, hence the exact comparison.
         EXPECT_EQ(b.m_Params.fLeanSmorzOut, Physics::ParameterSet().m_Vehicle.fLeanSmorzOut);
         EXPECT_EQ(b.m_Params.fSteerSmorzer, Physics::ParameterSet().m_Vehicle.fSteerSmorzer);
         EXPECT_EQ(b.m_Params.fDriverSmorzer, 0.6f);
         EXPECT_EQ(b.m_Params.fTimeStepScale, 1.0f);
       }},
      {"1/60 s: the per-step powers square",
       [](Physics::ParameterSet& s, CKD_PhysicsComponent&) {
         s.m_Vehicle.fDriverSmorzer = 0.6f;
         *Physics::GetTimeStep() = 1.0f / 60.0f;
       },
       [](const CKD_PhysicsComponent& b) {
         // The factors hold for a step of 1/120 s. A step twice as long has to damp as much as two
         // short ones: 0.6 * 0.6 = 0.36.
         EXPECT_FLOAT_EQ(b.m_Params.fDriverSmorzer, 0.36f);
         EXPECT_FLOAT_EQ(b.m_Params.fTimeStepScale, 2.0f);
       }},
      {"AI bike: automatic box, 0.6 of the rebound",
       [](Physics::ParameterSet&, CKD_PhysicsComponent& b) {
         b.m_wFlags = Physics::Vehicle::kAI;
         // Starts as false, so the true found afterwards must come from ApplyParameterSet.
         b.m_Engine.m_bAutomatic = false;
       },
       [](const CKD_PhysicsComponent& b) {
         EXPECT_TRUE(b.m_Engine.m_bAutomatic);
         EXPECT_FLOAT_EQ(b.m_aWheels[Wheel::kFront].m_oParams.fReboundMaxForce, 0.6f * Physics::ParameterSet().m_FrontWheel.fReboundMaxForce);
         EXPECT_FLOAT_EQ(b.m_aWheels[Wheel::kRear].m_oParams.fReboundMaxForce, 0.6f * Physics::ParameterSet().m_RearWheel.fReboundMaxForce);
       }},
      {"per-kind step counts replace the file's",
       [](Physics::ParameterSet& s, CKD_PhysicsComponent& b) {
         // Differs from the race's 3, so the check can tell which of the two counts won.
         s.m_Vehicle.iIterations = 7;
         b.m_wFlags = Physics::Vehicle::kAI;
       },
       [](const CKD_PhysicsComponent& b) {
         EXPECT_EQ(b.m_Params.iIterations, 3);
         EXPECT_EQ(b.m_iSubsteps, 1);
       }},
  };
  // The bikes below are all given this race, so the AI counts must be in place before the first
  // apply.
  race.steps.m_iAIIterations = 3;
  race.steps.m_iAISubsteps = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Physics::ParameterSet s;
    racerig::FakeVehicle v;
    v.physics.SetRace(&race);
    // Set before prepare, which may turn the bike into an AI one.
    v.physics.m_wFlags = Physics::Vehicle::kHuman;
    c.prepare(s, v.physics);
    v.physics.ApplyParameterSet(&s);
    c.check(v.physics);
    *Physics::GetTimeStep() = 1.0f / 120.0f;
  }
}

// Every run starts again from the set: the second gives the same bits.
TEST_F(ApplyParameters, ApplyingTwiceGivesIdenticalWorkingValues) {
  // Levels away from 0 expose scaling applied on top of an earlier result: 0.3 gives a factor of
  // 1.15, and a second pass over the scaled value would make it 1.3225.
  setup.m_afValues[SKD_BikeSetup::kFrontPreload] = 0.3f;
  setup.m_afValues[SKD_BikeSetup::kGear1 + 2] = -0.7f;
  setup.m_iCount = 5;
  bike.m_Realism.m_bHelp = 1;
  bike.m_bWet = 1;
  bike.ApplyParameterSet(&set);
  // These are copies, because the second apply overwrites the bike's own values.
  const Physics::VehicleParams first = bike.m_Params;
  const Physics::WheelParams front = bike.Front().m_oParams, rear = bike.Rear().m_oParams;
  const ORV::GVector3 cg = bike.m_vCentreOfGravity;
  const float compression = bike.Rear().m_fStaticCompression;
  bike.ApplyParameterSet(&set);
  // Compares the bytes, without tolerance, so a difference in the last bit of a float already
  // fails.
  EXPECT_EQ(std::memcmp(&first, &bike.m_Params, sizeof first), 0);
  EXPECT_EQ(std::memcmp(&front, &bike.Front().m_oParams, sizeof front), 0);
  EXPECT_EQ(std::memcmp(&rear, &bike.Rear().m_oParams, sizeof rear), 0);
  EXPECT_EQ(cg, bike.m_vCentreOfGravity);
  EXPECT_EQ(compression, bike.Rear().m_fStaticCompression);
  // The set itself is untouched.
  EXPECT_EQ(set.m_Vehicle.fFrontBrakeSpeedThreshold, Physics::ParameterSet().m_Vehicle.fFrontBrakeSpeedThreshold);
}

// The model's wheel geometry reshapes the bike at once: the wheelbase and
// the wheel's rest centre follow a steering head moved forward, and a
// wheel handed nothing keeps its own.
TEST_F(ApplyParameters, TheModelsWheelGeometryReshapesTheBike) {
  // SetWheelGeometry is not handed a parameter set, so the bike holds the pointer before that
  // call.
  bike.m_pParameterSet = &set;
  bike.ApplyParameterSet(&set);
  const float wheelbase = bike.m_vSteerGeometry.z;
  const ORV::GVector3 frontRest = bike.Front().m_vRestCentre, rearRest = bike.Rear().m_vRestCentre;
  const ORV::GVector3 cg = bike.m_vCentreOfGravity;
  // Starting from the default geometry leaves the 0.1 shift of the pivot as the one difference.
  Physics::WheelGeometry front = CKD_PhysicsComponent::DefaultWheelGeometry(Wheel::kFront);
  front.m_vPivot.z += 0.1f;
  bike.SetWheelGeometry(&front, nullptr);
  EXPECT_NEAR(wheelbase + 0.1f, bike.m_vSteerGeometry.z, 1e-5f);
  // Rest centres are kept from the centre of gravity, which may move with
  // the wheelbase: compare them in model space.
  EXPECT_NEAR(frontRest.z + cg.z + 0.1f, bike.Front().m_vRestCentre.z + bike.m_vCentreOfGravity.z, 1e-5f);
  // If the centre of gravity moved forward by 0.04, the rear rest centre would read 0.04 less and
  // the sum would stay the same.
  EXPECT_NEAR(rearRest.z + cg.z, bike.Rear().m_vRestCentre.z + bike.m_vCentreOfGravity.z, 1e-5f);
}

}  // namespace
