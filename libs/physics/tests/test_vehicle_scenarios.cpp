// Riding scenarios on a flat tarmac map: each regime of the bike is reached
// through the controls alone and ends as a rider would expect.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "libs/physics/Vehicle.h"
#include "libs/physics/tests/SimDriver.h"

namespace {

using ORV::GVector3;
using Physics::Vehicle;
using Physics::VehicleParams;

// Apply narrows throttle and both brakes to uint8_t, and steer and posture to int8_t, so steer and
// posture must stay within -128..127. The tests use 127 as the full setting.
struct Controls {
  int throttle = 0, front = 0, rear = 0, steer = 0, posture = 0;
};

// GoogleTest builds a new fixture for each test, so bike and log start fresh there. Start sets up
// the bike again but is not given the log, so the fall count runs on when one test calls Start
// twice.
class Ride : public ::testing::Test {
 protected:
  simtest::Track track{100, 6.0f};
  Vehicle bike;
  simtest::StepLog log;

  void Start(std::function<void(VehicleParams&)> adjust = [](VehicleParams&) {}) {
    simtest::SetupBike(bike, track, GVector3(0.0f, 0.62f, -250.0f), true, adjust);
  }
  // Writes all five controls, so a field left at 0 releases that control. A new Controls with only
  // the brakes set also closes the throttle RunUpTo left open.
  void Apply(const Controls& c) {
    bike.m_cThrottle = static_cast<uint8_t>(c.throttle);
    bike.m_cFrontBrake = static_cast<uint8_t>(c.front);
    bike.m_cRearBrake = static_cast<uint8_t>(c.rear);
    bike.m_cSteer = static_cast<int8_t>(c.steer);
    bike.m_cRiderPosture = static_cast<int8_t>(c.posture);
  }
  // Rides with the given controls for at most the given time (seconds);
  // stops early when until() holds. Returns whether it held.
  bool RideFor(float seconds, const Controls& c, const std::function<bool()>& until = [] { return false; }) {
    Apply(c);
    // There are 60 steps to a second, and the fraction is cut: 6.0 seconds gives 360 steps.
    const int steps = static_cast<int>(seconds * 60.0f);
    for (int i = 0; i < steps; ++i) {
      simtest::RaceStep(bike, track, &log);
      // The condition is tested after a step, so at least one step runs even if it held
      // beforehand, and on true the bike is left in the very state that met it.
      if (until()) return true;
    }
    return false;
  }
  // Tucked in, full throttle, straight, up to a speed.
  void RunUpTo(float speed) {
    Controls c;
    c.throttle = 127;
    c.posture = -127;
    ASSERT_TRUE(RideFor(20.0f, c, [&] { return bike.m_State.m_fSpeed >= speed; })) << bike.m_State.m_fSpeed;
  }
  // Zero when the bike faces +z and about 1.57 when it faces +x. The angle jumps from pi to -pi,
  // so a difference of two headings must be wrapped.
  float Heading() const { return std::atan2(bike.m_Body.ZAxis().x, bike.m_Body.ZAxis().z); }
};

TEST_F(Ride, AcceleratesThroughTheGearsWithoutLifting) {
  Start();
  Controls c;
  c.throttle = 127;
  c.posture = -127;
  float maxPitch = 0.0f;
  // The stop condition serves as a probe here: it records the highest pitch after each step and
  // returns false, so all 360 steps are ridden.
  RideFor(6.0f, c, [&] {
    maxPitch = std::fmax(maxPitch, bike.m_fPitch);
    return false;
  });
  EXPECT_GT(bike.m_State.m_fSpeed, 30.0f);
  EXPECT_GE(bike.m_Engine.m_cGear, 4);
  EXPECT_LT(maxPitch, 0.2f);
  EXPECT_GT(bike.m_Body.YAxis().y, 0.99f);
  EXPECT_EQ(log.falls, 0);
  EXPECT_NEAR(bike.m_Body.m_vPosition.x, 0.0f, 0.5f);  // straight on
}

TEST_F(Ride, BothBrakesStopTheBikeUpright) {
  Start();
  RunUpTo(25.0f);
  const GVector3 from = bike.m_Body.m_vPosition;
  Controls c;
  c.front = 127;
  c.rear = 127;
  ASSERT_TRUE(RideFor(10.0f, c, [&] { return bike.m_State.m_fSpeed < 0.1f; }));
  const float distance = (bike.m_Body.m_vPosition - from).Length();
  // By v*v/(2*d), stopping from 25 within 40 means a mean deceleration of about 7.8, and within 8
  // about 39; the two bounds catch brakes that are too weak or too abrupt.
  EXPECT_LT(distance, 40.0f);
  EXPECT_GT(distance, 8.0f);
  EXPECT_GT(bike.m_Body.YAxis().y, 0.98f);
  EXPECT_EQ(log.falls, 0);
}

TEST_F(Ride, LeansIntoTheSteeringAndTurns) {
  // Multiplying by side lets one bound serve both directions: a lean of -0.4 with side -1 becomes
  // 0.4 and passes the 0.3 limit.
  for (int side : {1, -1}) {
    Start();
    RunUpTo(20.0f);
    const float heading = Heading();
    Controls c;
    c.throttle = 60;
    c.steer = 70 * side;
    RideFor(2.0f, c);
    EXPECT_GT(bike.m_State.m_fLeanAngle * static_cast<float>(side), 0.3f);
    EXPECT_GT(bike.m_Body.XAxis().y * static_cast<float>(side), 0.2f);  // the body follows the lean
    float turned = Heading() - heading;
    // Folds the difference into -pi..pi: going from 3.0 to -3.0 gives -6.0, which becomes about
    // 0.28, the real turn.
    turned = std::remainder(turned, 6.2831855f);
    EXPECT_GT(std::fabs(turned), 0.5f);
    EXPECT_EQ(log.falls, 0);
    // The throttle stays at 60, so the bike is still being driven while it comes upright.
    c.steer = 0;
    RideFor(3.0f, c);
    EXPECT_LT(std::fabs(bike.m_State.m_fLeanAngle), 0.05f);
  }
}

TEST_F(Ride, WheelieUnderThrottleWithTheRiderBack) {
  Start();
  Controls c;
  c.throttle = 127;
  c.posture = 127;
  // Pitch is positive with the nose up. Both conditions must hold after the same step.
  EXPECT_TRUE(RideFor(8.0f, c, [&] { return bike.m_fPitch > 0.3f && !bike.Front().IsNearGround(); }));
}

TEST_F(Ride, StoppieUnderTheFrontBrake) {
  Start();
  RunUpTo(25.0f);
  Controls c;
  c.front = 127;
  c.posture = -127;
  EXPECT_TRUE(RideFor(4.0f, c, [&] { return bike.m_fPitch < -0.1f && !bike.Rear().IsNearGround(); }));
  // The ride stopped at the step that met the condition, so this reads the front wheel at the
  // moment the rear one was up.
  EXPECT_TRUE(bike.Front().IsNearGround());
}

TEST_F(Ride, PowerSlideWhenLeanedOnFullThrottle) {
  Start([](VehicleParams& p) { p.fPowerSkid = 1.0f; });
  ASSERT_EQ(bike.m_bSkidsEnabled, 1);
  RunUpTo(22.0f);
  Controls c;
  c.throttle = 127;
  c.steer = 127;
  EXPECT_TRUE(RideFor(4.0f, c, [&] { return bike.SkidState() == Vehicle::kSkidPower; }));
}

TEST_F(Ride, HardFrontBrakeWhileLeanedIsALowSideFall) {
  Start([](VehicleParams& p) { p.fLowSideBrakeTolerance = 5.0f; });
  RunUpTo(22.0f);
  Controls c;
  c.throttle = 60;
  c.steer = 127;
  ASSERT_TRUE(RideFor(3.0f, c, [&] { return bike.m_fAbsLean > 0.75f; }));
  // Only throttle and front brake change; steer is still 127 from the first phase, so the brake
  // comes on in a bike held in its lean.
  c.throttle = 0;
  c.front = 127;
  EXPECT_TRUE(RideFor(3.0f, c, [&] { return log.falls > 0; }));
  EXPECT_GT(std::fabs(bike.m_State.m_fLeanAngle), 0.75f);
}

TEST_F(Ride, ReleasedPowerSlideThrowsAHighSide) {
  Start([](VehicleParams& p) {
    // A slide that eats the drive quickly, and a high side on any slip.
    p.fPowerSkid = 10.0f;
    p.fSkidSmorzer = 0.8f;
    p.fGripMinValSmorzer = 0.95f;
    p.fSkidBackSmorzer = 1000.0f;  // the drive comes back slowly
    p.fHiSideThreshold1 = 0.02f;
  });
  RunUpTo(34.0f);
  Controls c;
  c.throttle = 127;
  c.steer = 127;
  // The slide must first have cut the drive factor below 0.75; only then is the throttle closed,
  // with the steering still held over.
  ASSERT_TRUE(RideFor(4.0f, c, [&] {
    return bike.SkidState() == Vehicle::kSkidPower && bike.Rear().m_State.m_fDriveFactor < 0.75f;
  }));
  c.throttle = 0;
  EXPECT_TRUE(RideFor(1.0f, c, [&] { return bike.SkidState() == Vehicle::kSkidHighSide; }));
  EXPECT_NE(bike.HighSideSide(), 0);
  EXPECT_NE(bike.m_State.m_fHighSideTimer, 0.0f);
}

}  // namespace

namespace {

TEST_F(Ride, StandingBurnOutSpinsTheRearWheelInPlace) {
  Start();
  Controls c;
  c.throttle = 127;
  c.front = 127;
  // No stop condition is given, so the full 120 steps run and the checks below see the state after
  // two seconds.
  RideFor(2.0f, c);
  EXPECT_EQ(bike.m_Engine.m_cGear, Physics::Engine::kFirst);
  EXPECT_GE(bike.BurnOutPhase(), 2);
  EXPECT_GT(bike.Rear().m_State.m_fSpin, 20.0f);
  EXPECT_LT(bike.m_State.m_fSpeed, 1.0f);
  EXPECT_EQ(log.falls, 0);
}

}  // namespace
