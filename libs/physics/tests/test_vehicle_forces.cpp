// The force step of a bike (brake banding, drag, braking drag, lift levers,
// ground contact) and its slipstream and steering estimates.
#include <gtest/gtest.h>

#include <cmath>

#include "libs/physics/PowerCurve.h"
#include "libs/physics/Vehicle.h"
#include "libs/physics/tests/SimDriver.h"

namespace {

using ORV::GVector3;
using Physics::Engine;
using Physics::Vehicle;
using Physics::Wheel;

// ForceAt builds and settles a fresh bike for every call, so two results differ only through its
// arguments. Subtracting one from the other leaves the single term under test, with weight,
// suspension and the rest cancelled.
class Forces : public ::testing::Test {
 protected:
  void SetUp() override { Place(bike); }
  void Place(Vehicle& v) {
    // The lambda reads the lift member at the moment of placing. A change to it therefore reaches
    // bikes placed later, not the one SetUp has already built.
    simtest::SetupBike(v, track, GVector3(0.0f, 0.62f, 0.0f), true, [this](Physics::VehicleParams& p) {
      if (lift >= 0.0f) p.fFrontLift = p.fRearLift = lift;
    });
    for (int i = 0; i < 30; ++i) simtest::RaceStep(v, track);  // settled on its wheels
  }
  // The body force of one UpdateForces at a speed along +z with the given
  // posture, brake commands and skid state; everything else as settled.
  GVector3 ForceAt(float speed, float posture, float brake, int skid = Vehicle::kSkidNone) {
    Vehicle v;
    Place(v);
    // Momentum is the quantity the body carries, and UpdateVelocities derives the velocities from
    // it. m_fSpeed is a separate copy in the vehicle state and has to be set to match.
    v.m_Body.m_vMomentum = GVector3(0.0f, 0.0f, speed * v.m_Body.m_fMass);
    v.m_Body.UpdateVelocities();
    v.m_State.m_fSpeed = speed;
    v.m_State.m_fPosture = posture;
    v.m_fFrontBrake = v.m_fRearBrake = brake;
    v.SetSkidState(skid);
    // Settling leaves old sums behind. Clearing them makes the returned force that of this one
    // update.
    v.m_Body.m_vForce = v.m_Body.m_vTorque = GVector3(0.0f, 0.0f, 0.0f);
    v.UpdateForces(simtest::kSubstep, false);
    return v.m_Body.m_vForce;
  }

  simtest::Track track;
  Vehicle bike;
  // A negative value means unset and leaves both lift keys as they are; zero is a real setting
  // that turns the lift off.
  float lift = -1.0f;  // aerodynamic lift keys of the next bikes, when set
};

TEST_F(Forces, RearUpInertiaAndControlAreBandedByBrakingPower) {
  auto& p = bike.m_Params;
  p.fRearUpInertia = 1.0f, p.fRearUpInertiaImpBrake1 = 2.0f, p.fRearUpInertiaImpBrake2 = 3.0f;
  p.fRearUpInertiaImpBrake3 = 4.0f;
  p.fRearUpControl = 10.0f, p.fRearUpControlImpBrake1 = 20.0f, p.fRearUpControlImpBrake2 = 30.0f;
  p.fRearUpControlImpBrake3 = 40.0f;
  // Each band includes its upper edge: 1.5 still belongs to the first improved band, and the next
  // float above it to the second. The control values were chosen as ten times the inertias, so one
  // expected number serves both getters.
  struct {
    float power, inertia;
  } cases[] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {1.5f, 2.0f}, {std::nextafter(1.5f, 2.0f), 3.0f}, {2.0f, 3.0f}, {std::nextafter(2.0f, 3.0f), 4.0f}};
  for (const auto& c : cases) {
    bike.m_Realism.m_fBrakingPower = c.power;
    EXPECT_EQ(bike.GetRearUpInertia(), c.inertia) << c.power;
    EXPECT_EQ(bike.GetRearUpControl(), 10.0f * c.inertia) << c.power;
  }
}

TEST_F(Forces, AirDragCoefficientFollowsThePosture) {
  const auto& p = bike.m_Params;
  const float speed = 30.0f;
  // Posture 0 is the baseline. Subtracting it removes everything that does not depend on posture.
  const float neutral = ForceAt(speed, 0.0f, 0.0f).z;
  struct {
    float posture, coefficient;
  } cases[] = {{-1.0f, p.fAirDragDown}, {1.0f, p.fAirDragUp}};
  for (const auto& c : cases) {
    const float extra = ForceAt(speed, c.posture, 0.0f).z - neutral;
    // What remains is the change of coefficient times fAirDrag times the squared speed, here 900.
    // The sign is negative because drag acts against the motion along +z.
    EXPECT_NEAR(extra, -p.fAirDrag * (c.coefficient - p.fAirDragNeutral) * speed * speed, 0.5f) << c.posture;
  }
}

TEST_F(Forces, BrakingDragOnlyAtSpeedWithBrakesAndNotWhenCrashed) {
  const auto& p = bike.m_Params;
  // Braking is a drag of half the stronger brake force against the motion.
  EXPECT_NEAR(ForceAt(20.0f, 0.0f, 1.0f).z - ForceAt(20.0f, 0.0f, 0.0f).z,
              -0.5f * std::fmax(p.fBrakeForce, p.fRearBrakeForce), 1.0f);
  // Exact equality works because both calls build identical bikes. At 0.9 m/s the brake commands
  // must not change a single bit of the body force, and in the next check the same holds for a
  // crashed bike at 20 m/s.
  EXPECT_EQ(ForceAt(0.9f, 0.0f, 1.0f), ForceAt(0.9f, 0.0f, 0.0f));
  EXPECT_EQ(ForceAt(20.0f, 0.0f, 1.0f, Vehicle::kSkidCrashed), ForceAt(20.0f, 0.0f, 0.0f, Vehicle::kSkidCrashed));
}

TEST_F(Forces, CrashedBikeHasNoLiftAndItsWheelForcesActAtTheAnchors) {
  lift = 1.0f;
  const float lifted = ForceAt(30.0f, 0.0f, 0.0f).y;
  // The lambda also leaves lift at 0 for the rest of the test, which the comparison after it
  // relies on: lifted was taken with a lift of 1, and the new call runs without any.
  EXPECT_EQ(ForceAt(30.0f, 0.0f, 0.0f, Vehicle::kSkidCrashed).y, [&] {
    lift = 0.0f;
    return ForceAt(30.0f, 0.0f, 0.0f, Vehicle::kSkidCrashed).y;
  }());
  EXPECT_LT(lifted - ForceAt(30.0f, 0.0f, 0.0f).y, -100.0f);  // the down-force of the lift terms
  Vehicle v;
  Place(v);
  v.SetSkidState(Vehicle::kSkidCrashed);
  v.m_State.m_nCrashSteps = 10;
  // The torque is compared with a sum over this update only, so nothing may be left from settling.
  v.m_Body.m_vTorque = v.m_Body.m_vForce = GVector3(0.0f, 0.0f, 0.0f);
  v.UpdateForces(simtest::kSubstep, true);
  GVector3 expected(0.0f, 0.0f, 0.0f);
  // The ^ is the cross product, lever arm times force, with the arm running from the body's
  // position to the wheel's anchor.
  for (const Wheel& w : v.m_aWheels) expected += (w.m_vAnchor - v.m_Body.m_vPosition) ^ w.m_vWheelForce;
  const GVector3 diff = v.m_Body.m_vTorque - expected;
  EXPECT_LT(diff.Length(), 1e-2f);
}

TEST_F(Forces, FullThrottleLiftPutsTheRearLeverBelowTheAnchor) {
  Vehicle& v = bike;
  const auto& p = v.m_Params;
  const int iterations = 1;
  v.m_Engine.m_cGear = Engine::kFirst;
  v.m_fThrottle = 1.0f;
  v.m_fFrontBrake = v.m_fRearBrake = 0.0f;
  v.m_State.m_fSpeed = 20.0f;
  v.m_State.m_fPosture = 0.0f;
  v.m_State.m_fTractionRear = 1.2f;
  // One step more than 120, so the front wheel has been up for just over that count when the
  // levers are computed.
  v.m_State.m_nFrontLiftSteps = 120 * iterations + 1;
  v.m_State.m_nLiftHold = 0;
  v.Front().m_uFlags = 0;  // front wheel up
  float hf, hr;
  v.ComputeLiftLevers(0.0f, hf, hr);
  // At posture 0 the rider factor is fDriverNeutral, and the minus sign puts the rear lever below
  // the anchor. The front lever is simply the height of the centre of gravity.
  EXPECT_NEAR(hr, -p.fDriverNeutral * p.fCGHeight, 1e-6f);
  EXPECT_EQ(hf, p.fCGHeight);
  // A tucked rider (b at fDriverDown) keeps it above.
  v.m_State.m_fPosture = -1.0f;
  // The hold counter is cleared again so that both calls start from the same state and only the
  // posture differs.
  v.m_State.m_nLiftHold = 0;
  v.ComputeLiftLevers(0.0f, hf, hr);
  EXPECT_NEAR(hr, -p.fDriverDown * p.fCGHeight, 1e-6f);
}

TEST_F(Forces, GroundContactLiftsAPenetratingWheelWithCappedImpulses) {
  Vehicle& v = bike;
  const float mass = v.m_Body.m_fMass;
  v.m_Body.m_vMomentum = GVector3(0.0f, -30.0f * mass, 0.0f);  // hitting the ground hard
  v.m_Body.UpdateVelocities();
  const GVector3 p0 = v.m_Body.m_vPosition, m0 = v.m_Body.m_vMomentum, r0 = v.m_vReferencePoint;
  // Both wheels are 0.1 deep in the ground, so the body has to rise by at least that much within
  // the step.
  for (Wheel& w : v.m_aWheels) w.m_fOverCompression = 0.1f;
  v.UpdateGroundContact(simtest::kSubstep);
  const float lifted = v.m_Body.m_vPosition.y - p0.y;
  EXPECT_GE(lifted, 0.1f);  // out of the ground within the step
  // The reference point has to move with the body by exactly the same amount, or the two would
  // drift apart with every correction.
  EXPECT_EQ(v.m_vReferencePoint.y - r0.y, lifted);
  const float impulse = (v.m_Body.m_vMomentum - m0).Length();
  EXPECT_GT(impulse, 0.0f);
  // Each wheel may add at most 2.5 m/s worth of momentum, so two wheels give 5 * mass. A fall at
  // 30 m/s is slowed to about 25 at best in one call, not stopped.
  EXPECT_LE(impulse, 2.0f * 2.5f * mass + 1e-2f);
  EXPECT_GT(v.m_Body.m_vVelocity.y, -30.0f);
  // No penetration: nothing moves.
  const GVector3 p1 = v.m_Body.m_vPosition;
  for (Wheel& w : v.m_aWheels) w.m_fOverCompression = 0.0f;
  v.UpdateGroundContact(simtest::kSubstep);
  EXPECT_EQ(v.m_Body.m_vPosition, p1);
}

TEST_F(Forces, PitchInertiaGrowsAndIsRestored) {
  Physics::RigidBody& b = bike.m_Body;
  b.m_vInvInertia.x = 1.0f;
  b.m_vAngularMomentum = GVector3(2.0f, 1.0f, 0.0f);  // body axes are the world axes here
  b.SetPitchInertia(4.0f, 1.0f, 0.05f, 1.0f);  // below 0.1: the base inertia
  EXPECT_EQ(b.m_vInvInertia.x, 1.0f);
  // The pitch rate is momentum times inverse inertia. Growing heavier keeps the momentum, so the
  // rate drops from 2 * 1 to 2 * 0.5 = 1.
  b.SetPitchInertia(4.0f, 1.0f, 0.35f, 1.0f);  // twice as heavy: the momentum stays
  EXPECT_NEAR(b.m_vInvInertia.x, 0.5f, 1e-6f);
  EXPECT_EQ(b.m_vAngularMomentum.x, 2.0f);
  // On the way back the momentum is scaled by 0.5 / 1, which keeps the rate at 1. Left at 2, the
  // momentum would double the pitch rate as soon as the body became light.
  b.SetPitchInertia(4.0f, 1.0f, 0.05f, 1.0f);  // light again: half the pitch momentum goes
  EXPECT_EQ(b.m_vInvInertia.x, 1.0f);
  EXPECT_NEAR(b.m_vAngularMomentum.x, 1.0f, 1e-6f);
  EXPECT_EQ(b.m_vAngularMomentum.y, 1.0f);
  b.m_vInvInertia.x = 0.5f;
  b.RestorePitchInertia(1.0f);
  EXPECT_EQ(b.m_vInvInertia.x, 1.0f);
  // Restoring takes away only 70 per cent of what the full correction would. The full cut from 1
  // is 0.5, so 0.35 goes and 0.65 is left.
  EXPECT_NEAR(b.m_vAngularMomentum.x, 1.0f - 0.7f * 0.5f, 1e-6f);
}

// The bike runs at 40 m/s along +z and the leader is placed relative to its reference point, so a
// positive z offset puts the leader in front. A factor of 1 means no help and 0 means the drag is
// gone.
class Slipstream : public ::testing::Test {
 protected:
  void SetUp() override {
    simtest::SetupBike(bike, track, GVector3(0.0f, 0.62f, 0.0f), true,
                       [](Physics::VehicleParams& p) { p.fMinSlipstreamDistance = 5.0f; });
    bike.m_Body.m_vMomentum = GVector3(0.0f, 0.0f, 40.0f * bike.m_Body.m_fMass);
    bike.m_Body.UpdateVelocities();
    bike.m_State.m_fSpeed = 40.0f;
  }
  float FactorBehind(const GVector3& offset, float speed = 40.0f) {
    // ApplySlipstream multiplies into the factor, so it must start at 1 for every query.
    bike.m_fAirDragFactor = 1.0f;
    bike.ApplySlipstream(bike.m_vReferencePoint + offset, GVector3(0.0f, 0.0f, speed), speed, 0.8f);
    return bike.m_fAirDragFactor;
  }
  simtest::Track track;
  Vehicle bike;
};

TEST_F(Slipstream, WakeShape) {
  const auto& p = bike.m_Params;
  // The speed blend t is 0 at the minimum slipstream speed. Length and width of the wake both move
  // with it from their slow values to the full ones.
  const float t = (40.0f - p.fMinSlipStreamSpeed) * bike.m_fSlipstreamSpeedScale;
  const float length = p.fSlowMaxSlipstreamDistance * (1.0f - t) + p.fMaxSlipstreamDistance * t;
  struct {
    GVector3 offset;
    float factor;
  } cases[] = {
      {GVector3(3.0f, 0.0f, 0.0f), 1.0f},    // side by side
      {GVector3(0.0f, 0.0f, 3.0f), 0.0f},    // right behind, closer than the minimum
      {GVector3(0.0f, 0.0f, -0.4f), 0.0f},   // just ahead still counts
      {GVector3(0.0f, 0.0f, -0.6f), 1.0f},   // further ahead does not
      {GVector3(0.0f, 0.0f, length + 0.1f), 1.0f},
      {GVector3(0.0f, 0.0f, 5.0f + 0.5f * (length - 5.0f)), 0.5f},  // half way down the wake
  };
  for (const auto& c : cases) EXPECT_NEAR(FactorBehind(c.offset), c.factor, 1e-5f) << c.offset.x << "," << c.offset.z;
  // Lateral edge: linear fade across the outer band.
  const float w = p.fMaxSlipstreamSideDistance * t + p.fSlowMaxSlipstreamSideDistance * (1.0f - t);
  // The fade starts at half the width. Going 0.4 further out covers half of a band 0.8 wide, so
  // the saving of 0.5 on the centre line shrinks to 0.25 and the factor becomes 0.75.
  const float inner = w * 0.5f;
  EXPECT_NEAR(FactorBehind(GVector3(inner + 0.4f, 0.0f, 5.0f + 0.5f * (length - 5.0f))), 0.75f, 1e-4f);
  // Too slow a leader gives nothing; several leaders multiply.
  EXPECT_EQ(FactorBehind(GVector3(0.0f, 0.0f, 3.0f), p.fMinSlipStreamSpeed * 0.5f), 1.0f);
  // The reset is done by hand here, because FactorBehind would set the factor back to 1 between
  // the two leaders. Each one halves it: 0.5 * 0.5 = 0.25.
  bike.m_fAirDragFactor = 1.0f;
  const GVector3 half(0.0f, 0.0f, 5.0f + 0.5f * (length - 5.0f));
  bike.ApplySlipstream(bike.m_vReferencePoint + half, GVector3(0.0f, 0.0f, 40.0f), 40.0f, 0.8f);
  bike.ApplySlipstream(bike.m_vReferencePoint + half, GVector3(0.0f, 0.0f, 40.0f), 40.0f, 0.8f);
  EXPECT_NEAR(bike.m_fAirDragFactor, 0.25f, 1e-5f);
}

TEST_F(Slipstream, SteeringEstimate) {
  bike.m_State.m_fLeanAngle = 0.05f;
  bike.m_State.m_fSpeed = 0.8f;
  const float slow = bike.ComputeSteerAngle();
  bike.m_State.m_fSpeed = 0.4f;
  EXPECT_NEAR(bike.ComputeSteerAngle(), 0.5f * slow, 1e-6f);  // in proportion below 1 m/s
  bike.m_State.m_fSpeed = 2.0f;
  const float low = bike.ComputeSteerAngle();
  EXPECT_GT(low, 0.0f);
  EXPECT_LE(low, bike.m_fMaxSteer);
  bike.m_State.m_fLeanAngle = -0.05f;
  // Leaning the other way mirrors the angle exactly, with no bias to one side.
  EXPECT_EQ(bike.ComputeSteerAngle(), -low);
  bike.SetSkidState(Vehicle::kSkidHighSide);
  EXPECT_EQ(bike.ComputeSteerAngle(), 0.0f);
  // A lean of 5 radians is far outside normal riding and only serves to drive the estimate into
  // its limit.
  bike.m_State.m_fLeanAngle = 5.0f;
  bike.SetSkidState(Vehicle::kSkidNone);
  EXPECT_EQ(bike.ComputeSteerAngle(), bike.m_fMaxSteer);  // limited
  bike.SetSkidState(Vehicle::kSkidCrashed);
  EXPECT_NEAR(bike.ComputeSteerAngle(), 0.0f, 1e-6f);  // upright body: no crash steer
}

TEST_F(Slipstream, SpeedBlendIsLinearWhenItsExponentIsOne) {
  auto& p = bike.m_Params;
  bike.m_State.m_fLeanAngle = 0.02f;
  // Half way between the two thresholds the blend is 0.5. At either end, 0 or 1, raising it to a
  // power would change nothing and the test could not tell the exponents apart.
  bike.m_State.m_fSpeed = 0.5f * (p.fSteerLowSpeedThreshold + p.fSteerHighSpeedThreshold);
  ASSERT_EQ(p.fSteerSpeedLinearity, 1.0f);
  const float linear = bike.ComputeSteerAngle();
  // A cubic curve is installed while the exponent is still 1. The result must stay exactly the
  // same until the exponent itself is changed below.
  bike.m_pSteerSpeedCurve = Physics::GetPowerCurve(3.0f, 0.001f);
  EXPECT_EQ(bike.ComputeSteerAngle(), linear);  // the curve is not read
  p.fSteerSpeedLinearity = 3.0f;
  EXPECT_NE(bike.ComputeSteerAngle(), linear);
}

}  // namespace
