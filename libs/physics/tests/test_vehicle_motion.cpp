// The motion update's fall logic and steering input, the rear wheel's slide
// state machine, and the weave and wobble starts, on a settled bike whose
// state is set by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "libs/physics/PhysicsMath.h"
#include "libs/physics/Vehicle.h"
#include "libs/physics/tests/SimDriver.h"

namespace {

using ORV::GVector3;
using Physics::Engine;
using Physics::Vehicle;
using Physics::VehicleParams;
using Physics::Wheel;

// The tests set the state by hand and call one update directly, without a full step around it.
// Place can be called again to get the same settled bike for every case of a loop.
class Motion : public ::testing::Test {
 protected:
  void SetUp() override { Place(); }
  // A plain function pointer, so a lambda passed here cannot capture anything. The adjustment runs
  // during setup and is in force while the bike settles.
  void Place(void (*adjust)(VehicleParams&) = [](VehicleParams&) {}) {
    simtest::SetupBike(bike, track, GVector3(0.0f, 0.62f, 0.0f), true, adjust);
    for (int i = 0; i < 30; ++i) simtest::RaceStep(bike, track);
  }
  // A negative vz rolls the bike backwards. The state's speed is a magnitude, so the direction is
  // found only in the body's velocity.
  void Roll(float vz) {
    bike.m_Body.m_vMomentum = GVector3(0.0f, 0.0f, vz * bike.m_Body.m_fMass);
    bike.m_Body.UpdateVelocities();
    bike.m_State.m_fSpeed = std::fabs(vz);
  }
  const float dt = simtest::kSubstep;
  simtest::Track track;
  Vehicle bike;
};

TEST_F(Motion, BackFallReachingTheLeanLimitRequestsAFall) {
  // A lean speed this high makes a single update enough to reach the limit.
  bike.m_Params.fBackFallLeanSpeed = 100.0f;
  bike.m_Params.fBackFallTime = 1.0f;
  bike.m_Engine.m_cGear = Engine::kFirst;
  Roll(-3.0f);
  // A negative fall timer means a fall is already running, and reaching the limit must bring it
  // back to 0.
  bike.m_State.m_fFallTimer = -0.5f;
  bike.m_State.m_fLeanAngle = 0.2f;
  EXPECT_EQ(bike.UpdateMotion(dt), Vehicle::kMotionFall);
  EXPECT_LE(std::fabs(bike.m_State.m_fLeanAngle), 1.4f);
  EXPECT_EQ(bike.m_State.m_fFallTimer, 0.0f);
  EXPECT_FALSE(bike.FallRequested());  // reported once, then cleared
}

TEST_F(Motion, CrashEndsInOneSecondOfGuard) {
  bike.SetSkidState(Vehicle::kSkidCrashed);
  bike.SetDisturbance(Vehicle::kWobble, Vehicle::kPhaseRunning);
  // With two steps left the first update only counts down. The second ends the crash, and clears
  // the skid state and the wobble along with it.
  bike.m_State.m_nCrashSteps = 2;
  EXPECT_EQ(bike.UpdateMotion(dt), Vehicle::kMotionNone);
  EXPECT_EQ(bike.m_State.m_nCrashSteps, 1);
  EXPECT_EQ(bike.UpdateMotion(dt), Vehicle::kMotionCrashOver);
  EXPECT_EQ(bike.SkidState(), Vehicle::kSkidNone);
  EXPECT_EQ(bike.DisturbKind(), Vehicle::kDisturbNone);
  // The guard is a negative count that climbs towards zero by one per update. The cast cuts off
  // the fraction, so rounding of 1 / dt may give 119 or 120, and the checks below accept both.
  const int guard = -static_cast<int>(1.0f / dt);  // one second of iterations
  EXPECT_EQ(bike.m_State.m_nCrashSteps, guard);
  EXPECT_GE(guard, -120);
  EXPECT_LE(guard, -119);
  bike.UpdateMotion(dt);
  EXPECT_EQ(bike.m_State.m_nCrashSteps, guard + 1);
}

TEST_F(Motion, SpinLimiterIdleUpToItsThreshold) {
  auto torqueWith = [&](float limit) {
    Place();
    Roll(10.0f);
    // The squared length of this momentum is 30 * 30 = 900, which is compared with the limit. A
    // limit of 900 is met but not exceeded, so the result must equal the one with the limiter
    // practically switched off at 1e30.
    bike.m_Body.m_vAngularMomentum = GVector3(0.0f, 30.0f, 0.0f);
    bike.m_Body.UpdateVelocities();
    bike.m_fSpinLimit = limit;
    bike.UpdateMotion(dt);
    return bike.m_Body.m_vAngularMomentum;
  };
  const GVector3 free = torqueWith(1e30f);
  EXPECT_EQ(torqueWith(900.0f), free);  // L^2 = T exactly
  EXPECT_LT(torqueWith(0.0f).y, free.y);
}

TEST_F(Motion, SkidHighSideNeedsTheFallTimerAtZero) {
  // Only a timer of exactly 0 allows the draw, and even -1e-6 prevents it. A failed draw shows as
  // a negative fall timer with no skid state, which is how lowSide is checked.
  struct {
    float probability, timer;
    int skid;
    bool lowSide;
  } cases[] = {
      {1.0f, 0.0f, Vehicle::kSkidHighSide, false},
      {-1.0f, 0.0f, Vehicle::kSkidNone, true},   // the draw fails: a low side
      {0.0f, 0.0f, Vehicle::kSkidNone, true},
      // A countdown already runs: no draw (and the upright rider recovers).
      {1.0f, -1e-6f, Vehicle::kSkidNone, false},
  };
  for (const auto& c : cases) {
    // The slip angle of 0.3 set below lies above this threshold of 0.1, so the rear wheel is
    // sliding in every case.
    Place([](VehicleParams& p) { p.fLowSideThreshold = 0.1f; });
    bike.m_Params.fSkidHiSideProbability = c.probability;
    Roll(10.0f);
    bike.Rear().m_State.m_fSlipAngle = 0.3f;
    bike.m_State.m_fFallTimer = c.timer;
    bike.UpdateMotion(dt);
    EXPECT_EQ(bike.SkidState(), c.skid) << c.probability << " " << c.timer;
    EXPECT_EQ(bike.m_State.m_fFallTimer < 0.0f, c.lowSide) << c.probability << " " << c.timer;
    if (c.skid == Vehicle::kSkidHighSide) {
      EXPECT_EQ(bike.HighSideSide(), 1);
      EXPECT_EQ(bike.m_State.m_fHighSideTimer, -1.0f);
    }
  }
}

TEST_F(Motion, SteeringInputHasADeadZone) {
  // Without smoothing each update shows the mapped command at once, not a value on its way there.
  bike.m_Params.fSteerSmorzer = 0.0f;
  // The first 10 units do nothing and the next 100 cover the full range: 60 gives (60 - 10) / 100
  // = 0.5. Above 110 the input stays at 1, and the negative side mirrors this.
  struct {
    int steer;
    float input;
  } cases[] = {{0, 0.0f},    {10, 0.0f},   {-10, 0.0f},  {11, 0.01f}, {-11, -0.01f},
               {60, 0.5f},   {110, 1.0f},  {111, 1.0f},  {127, 1.0f}, {-127, -1.0f}};
  for (const auto& c : cases) {
    bike.m_cSteer = static_cast<int8_t>(c.steer);
    bike.UpdateMotion(dt);
    EXPECT_NEAR(bike.m_State.m_fSteerInput, c.input, 1e-6f) << c.steer;
  }
}

TEST_F(Motion, StartHighSideSetsTheSideAndTimer) {
  for (bool side : {false, true}) {
    // This sets bits 9 to 24 except bit 16. The skid state and the side must come out right over
    // these leftovers, so old bits have to be cleared as well as new ones set.
    bike.m_State.m_uState = 0xFFFFu << 9 & ~(1u << 16);
    bike.m_State.m_fFallTimer = 0.5f;
    bike.StartHighSide(side);
    EXPECT_EQ(bike.SkidState(), Vehicle::kSkidHighSide);
    EXPECT_EQ(bike.HighSideSide(), side ? -1 : 1);
    EXPECT_EQ(bike.m_State.m_fHighSideTimer, -1.0f);
    EXPECT_EQ(bike.m_State.m_fFallTimer, 0.0f);
  }
}

// Pass runs the rear wheel's slide logic alone. Values such as m_fAbsLean are not refreshed by a
// full step, so a test has to keep them in line with the lean angle itself.
class Skid : public Motion {
 protected:
  void Pass() { bike.Rear().UpdateSkid(dt); }
};

TEST_F(Skid, StandstillBurnOutEngagesFirstGear) {
  // The two leans lie on either side of 0.3. Both engage first gear, but only the leaning bike
  // enters the burn-out state, at phase 0, while the upright one goes to phase 2 with no skid
  // state.
  for (float lean : {0.0f, 0.4f}) {
    Place();
    ASSERT_EQ(bike.m_Engine.m_cGear, Engine::kNeutral);
    bike.m_fFrontBrake = 0.9f;
    bike.m_fThrottle = 0.9f;
    bike.m_fRearBrake = 0.0f;
    bike.m_fAbsLean = lean;
    bike.m_State.m_fLeanAngle = lean;
    Pass();
    EXPECT_EQ(bike.m_Engine.m_cGear, Engine::kFirst);
    // The gear is engaged like an ordinary upshift, with the clutch value, the shift timer and the
    // settle flag all set.
    EXPECT_EQ(bike.m_Engine.m_fClutch, bike.m_Engine.m_oParams.fShiftClutch);
    EXPECT_EQ(bike.m_Engine.m_fShiftTimer, bike.m_Engine.m_oParams.fShiftTime);
    EXPECT_TRUE(bike.m_Engine.m_uEngineFlags & Engine::kFlagUpSettle);
    EXPECT_EQ(bike.SkidState(), lean > 0.3f ? Vehicle::kSkidBurnOut : Vehicle::kSkidNone) << lean;
    EXPECT_EQ(bike.BurnOutPhase(), lean > 0.3f ? 0 : 2) << lean;
  }
}

TEST_F(Skid, FrontBrakeBlocksSlideDetectionForAWhile) {
  bike.m_bSkidsEnabled = 1;
  bike.m_Engine.m_cGear = 4;
  Roll(20.0f);
  // The conditions of a power slide are written again before every pass, so that only the guard
  // timer can hold the slide back.
  auto slideReady = [&] {
    bike.m_fThrottle = 1.0f;
    bike.m_fAbsLean = bike.m_State.m_fLeanAngle = 0.9f;
    bike.m_State.m_fTractionRatio = 0.5f;
    bike.m_State.m_uState |= Vehicle::kStateRearSliding;
  };
  slideReady();
  bike.m_fFrontBrake = 0.3f;
  Pass();
  EXPECT_EQ(bike.SkidState(), Vehicle::kSkidNone);
  EXPECT_EQ(bike.m_State.m_fSkidGuardTimer, 0.6f);
  bike.m_fFrontBrake = 0.0f;
  int passes = 0;
  // At 120 passes a second the 0.6 s guard lasts about 72 passes. The limit of 200 ends the loop
  // if the slide never comes.
  while (bike.SkidState() == Vehicle::kSkidNone && passes < 200) {
    slideReady();
    Pass();
    ++passes;
  }
  EXPECT_EQ(bike.SkidState(), Vehicle::kSkidPower);
  EXPECT_NEAR(static_cast<float>(passes) * dt, 0.6f, 2.5f * dt);
}

TEST_F(Skid, ReleasedPowerSlideStartsAHighSide) {
  struct {
    float slip, timer;
  } cases[] = {{0.8f, 1.0f}, {-1.2f, -1.0f}};
  for (const auto& c : cases) {
    Place();
    bike.m_bSkidsEnabled = 1;
    bike.m_Engine.m_cGear = 4;
    Roll(20.0f);
    bike.m_fThrottle = bike.m_fFrontBrake = 0.0f;
    // The throttle is closed while the wheel still carries a drive factor of 0.7 and a large slip
    // angle. The sign of the slip picks the side: 0.8 gives 1 and -1.2 gives -1.
    bike.Rear().m_State.m_fDriveFactor = 0.7f;
    bike.Rear().m_State.m_fSlipAngle = c.slip;
    Pass();
    EXPECT_EQ(bike.SkidState(), Vehicle::kSkidHighSide) << c.slip;
    EXPECT_EQ(bike.HighSideSide(), c.slip > 0.0f ? 1 : -1);
    EXPECT_EQ(bike.m_State.m_fHighSideTimer, c.timer);
  }
}

TEST_F(Skid, ReverseClearsTheSlideState) {
  bike.m_Engine.m_cGear = Engine::kReverse;
  bike.SetSkidState(Vehicle::kSkidPower);
  bike.m_State.m_fBurnOutTimer = 0.5f;
  Pass();
  EXPECT_EQ(bike.SkidState(), Vehicle::kSkidNone);
  EXPECT_EQ(bike.m_State.m_fBurnOutTimer, 0.0f);
}

// UpdateRiderAids is called on its own here, so whether a weave or wobble starts or fades depends
// on the conditions written just before the call.
class RiderAids : public Motion {
 protected:
  // A hard rear-brake stop at speed with the riding aid off: a rear-brake
  // weave candidate on every pass.
  void RearBrakeCandidate() {
    Roll(20.0f);
    bike.Rear().m_fBrakeTorque = 100.0f;
    bike.m_fRearBrake = 0.5f;
    bike.m_State.m_uState |= Vehicle::kStateRearBrake;
    bike.m_State.m_fLeanAngle = 0.0f;
  }
};

TEST_F(RiderAids, ProbabilityZeroNeverStartsAndCostsTheDisableTime) {
  for (float probability : {0.0f, -1.0f}) {
    Place();
    bike.m_Params.fWeaveRearBrakeProbability = probability;
    // Every pass is a candidate and every draw fails. The full disable time is found after each
    // one, so a failed draw sets it again and does not let it run down in between.
    for (int i = 0; i < 20; ++i) {
      RearBrakeCandidate();
      bike.UpdateRiderAids(dt);
      EXPECT_EQ(bike.DisturbKind(), Vehicle::kDisturbNone);
      EXPECT_EQ(bike.m_State.m_fDisturbTime, -bike.m_Params.fWeaveRearBrakeDisableTime);
    }
  }
}

TEST_F(RiderAids, NoSlipstreamBitFixesTheFrequencySpread) {
  // The seeds differ widely and one is negative, yet the frequency must come out the same: with
  // this flag set the spread is fixed at 1.2, and the angular frequency is 2 pi times the
  // parameter times 1.2.
  for (int32_t seed : {1, 77, 123456, -5}) {
    Place();
    bike.m_wFlags |= Vehicle::kNoSlipstream;
    bike.m_State.m_iRandomSeed = seed;
    bike.m_Params.fWeaveRearBrakeProbability = 1.0f;
    RearBrakeCandidate();
    bike.UpdateRiderAids(dt);
    ASSERT_EQ(bike.DisturbKind(), Vehicle::kRearBrakeWeave);
    EXPECT_NEAR(bike.m_State.m_fDisturbFrequency, 6.2831855f * bike.m_Params.fWeaveBrakeFrequency * 1.2f, 1e-5f);
  }
}

TEST_F(RiderAids, NoWobbleWithTheReferencePointOnTheContacts) {
  const float ground = bike.Front().m_oPatch.m_vContactPoint.y;
  // Half a centimetre above the contacts counts as lying on them. The speed returned then is one
  // no bike reaches, so a wobble cannot start.
  bike.m_vReferencePoint.y = ground + 0.005f;
  EXPECT_EQ(bike.ComputeWobbleSpeed(), 1000000.0f);
  bike.m_vReferencePoint.y = ground + 0.6f;
  EXPECT_LT(bike.ComputeWobbleSpeed(), 1000000.0f);
  EXPECT_GT(bike.ComputeWobbleSpeed(), 0.0f);
}

TEST_F(RiderAids, WobbleFadesBelowEightyPerCentOfItsStartSpeed) {
  // The two speeds lie on either side of 0.8 * 20 = 16 m/s: at 17 the wobble goes on, at 15 it
  // starts to fade.
  for (float speed : {17.0f, 15.0f}) {
    Place();
    bike.SetDisturbance(Vehicle::kWobble, Vehicle::kPhaseStarting);
    bike.m_State.m_fDisturbDuration = 0.2f;  // started at 20 m/s
    bike.m_State.m_fDisturbTime = 1.2f;
    bike.m_State.m_fDisturbIntensity = 0.01f;
    bike.m_fThrottle = 1.0f;
    bike.m_State.m_fPosture = 1.0f;
    Roll(speed);
    bike.UpdateRiderAids(dt);
    EXPECT_EQ(bike.DisturbPhase() == Vehicle::kPhaseFading, speed < 16.0f) << speed;
  }
}

}  // namespace
