// Tyre forces and the forces a wheel puts on the body, on a wheel whose
// contact is set by hand under a standing bike.
#include <gtest/gtest.h>

#include <cmath>

#include "libs/physics/Vehicle.h"
#include "libs/physics/tests/SimDriver.h"

namespace {

using ORV::GVector3;
using Physics::Engine;
using Physics::Vehicle;
using Physics::Wheel;

// The fixture never steps the simulation after setup. Each test writes one wheel's contact through
// Roll, then calls ComputeTyreForce or ApplyForces itself, so a result depends on the written
// values, the bike's parameters and what SetupBike left in the other fields.
class TyreForce : public ::testing::Test {
 protected:
  void SetUp() override { simtest::SetupBike(bike, track, GVector3(0.0f, 0.62f, 0.0f)); }

  // The wheel rolls on flat ground along +z: ground speed `ground` (m/s
  // along the wheel), surface speed `surface`, load 1000 N, gear and
  // throttle given.
  Wheel& Roll(int index, float ground, float surface, int gear = Engine::kFirst, float throttle = 0.5f) {
    Wheel& w = bike.m_aWheels[index];
    // The normal, the rolling direction and the lateral direction are the y, z and x axes. A force
    // component can therefore be read straight from a world axis: z is longitudinal and x is
    // sideways.
    w.m_oPatch.m_vContactNormal = GVector3(0.0f, 1.0f, 0.0f);
    w.m_vLongProjected = GVector3(0.0f, 0.0f, 1.0f);
    w.m_vLateral = GVector3(1.0f, 0.0f, 0.0f);
    w.m_vSlipVelocity = GVector3(0.0f, 0.0f, ground);
    w.m_fLateralSlipSpeed = 0.0f;
    w.m_fSuspensionForce = 1000.0f;
    // Equal compressions mean a gap of zero between tyre and ground. A test lifts the wheel
    // afterwards by adding the gap to m_State.m_fCompression alone.
    w.m_State.m_fCompression = w.m_fGroundCompression = 0.05f;
    w.m_uFlags = Wheel::kFlagNearGround;
    // Spin is angular, so the wanted surface speed is divided by the radius. With ground 10 and
    // surface 13 the tread runs 3 m/s faster than the road.
    w.m_State.m_fSpin = surface / w.m_fRadius;
    w.m_State.m_fHeatGrip = 1.0f;
    w.m_bTyreModel = 0;
    bike.m_State.m_fSpeed = std::fabs(ground);
    bike.m_Engine.m_cGear = static_cast<int8_t>(gear);
    bike.m_Engine.m_fClutch = 0.0f;
    bike.m_fThrottle = throttle;
    bike.m_fFrontBrake = bike.m_fRearBrake = 0.0f;
    return w;
  }
  // The longitudinal force of the front wheel (no rear adjustments).
  float LongForce() { return bike.Front().m_vTyreForce * GVector3(0.0f, 0.0f, 1.0f); }

  simtest::Track track;
  Vehicle bike;
};

TEST_F(TyreForce, NoForceOrSlipFromAQuarterMetreUp) {
  // The limit itself belongs to the airborne side: a gap of exactly 0.25 gives no force, while the
  // 0.24 tried after the loop still does.
  for (float gap : {0.25f, 1.0f}) {
    Wheel& w = Roll(Wheel::kFront, 10.0f, 14.0f);
    // A slip angle left over from earlier contact has to be cleared by the call. Starting at 0.3
    // makes sure the zero below is written and not merely inherited.
    w.m_State.m_fSlipAngle = 0.3f;
    w.m_State.m_fCompression = w.m_fGroundCompression + gap;
    w.ComputeTyreForce(true);
    EXPECT_EQ(w.m_vTyreForce, GVector3(0.0f, 0.0f, 0.0f)) << gap;
    EXPECT_EQ(w.m_fGripUse, 0.0f);
    EXPECT_EQ(w.m_State.m_fTractionSlip, 0.0f);
    EXPECT_EQ(w.m_State.m_fSlipAngle, 0.0f);
    EXPECT_EQ(w.m_fLongSlip, 0.0f);
  }
  Wheel& w = Roll(Wheel::kFront, 10.0f, 14.0f);
  w.m_State.m_fCompression = w.m_fGroundCompression + 0.24f;
  w.ComputeTyreForce(true);
  EXPECT_GT(LongForce(), 0.0f);
}

TEST_F(TyreForce, TractionCurveAndSlipRatio) {
  const auto& p = bike.Front().m_oParams;
  const float peak = p.fTractivePeakValue, threshold = p.fTractiveSlipThreshold;
  // At 10 m/s the slip is the speed difference over the ground speed, held within -1 and 1:
  // surface 30 gives 20 / 10 = 2, cut to 1, and surface 0 gives -1. At 0.5 m/s with surface 2 the
  // slip speed is 1.5, half of 3, so the slip is half the threshold and the force half the peak,
  // since the curve rises in a straight line up to the threshold.
  struct {
    float ground, surface, slip, force;
  } cases[] = {
      {10.0f, 10.0f * (1.0f + threshold), threshold, peak * 1000.0f},  // the threshold: the peak
      {10.0f, 30.0f, 1.0f, p.fTractivePeakReduction * peak * 1000.0f},  // full slip
      {10.0f, 0.0f, -1.0f, -p.fTractivePeakReduction * peak * 1000.0f},  // locked, braking
      // Below 1 m/s the slip speed alone counts: full slip beyond 3 m/s.
      {0.5f, 2.0f, threshold * 1.5f / 3.0f, peak / threshold * (threshold * 1.5f / 3.0f) * 1000.0f},
      {0.5f, 4.0f, 1.0f, p.fTractivePeakReduction * peak * 1000.0f},
  };
  for (const auto& c : cases) {
    Wheel& w = Roll(Wheel::kFront, c.ground, c.surface);
    w.ComputeTyreForce(true);
    EXPECT_NEAR(w.m_fLongSlip, c.slip, 1e-4f) << c.ground << " " << c.surface;
    EXPECT_NEAR(LongForce(), c.force, 1.0f) << c.ground << " " << c.surface;
  }
}

TEST_F(TyreForce, FreewheelingGivesAFifthOfTheForce) {
  Wheel& w = Roll(Wheel::kFront, 10.0f, 13.0f);
  w.ComputeTyreForce(true);
  // Both values are copied before the second Roll, because w is the same front wheel and the next
  // ComputeTyreForce overwrites its force and slip.
  const float driven = LongForce(), slip = w.m_fLongSlip;
  Roll(Wheel::kFront, 10.0f, 13.0f, Engine::kNeutral, 0.0f).ComputeTyreForce(true);
  EXPECT_NEAR(LongForce(), 0.2f * driven, 0.01f);
  EXPECT_NEAR(w.m_fLongSlip, 0.2f * slip, 1e-6f);
}

TEST_F(TyreForce, AIBikesGripLikeTheDefaultTerrain) {
  SKD_TerrainMaterial grass{};
  // Every entry of the material gets the same low values, so the outcome does not depend on which
  // entry the wheel looks up.
  for (auto& v : grass.m_aValues) v = SKD_TerrainValues{0.2f, 0.2f, 0, 2, 0, 5, 10, 0, 1};
  // A slide wide enough that the grip limits the force.
  auto limited = [&](uint16_t flags, const SKD_TerrainMaterial* terrain) {
    bike.m_wFlags = flags;
    Wheel& w = Roll(Wheel::kFront, 10.0f, 30.0f);
    w.m_poTerrain = terrain;
    w.ComputeTyreForce(true);
    // m_fGripUse scales the raw tyre force down to what the surface can hold. The product is
    // compared because the terrain's limit shows in that factor.
    return (w.m_vTyreForce * w.m_fGripUse).Length();
  };
  // The equality is exact on purpose: with kAI set, the material under the wheel must not enter
  // the result at all. The human bike below shows that the same grass does cut the force to less
  // than half.
  EXPECT_EQ(limited(Vehicle::kAI, &grass), limited(Vehicle::kAI, &track.tarmac));
  EXPECT_LT(limited(Vehicle::kHuman, &grass), 0.5f * limited(Vehicle::kHuman, &track.tarmac));
}

class WheelForce : public TyreForce {
 protected:
  // ApplyForces on a wheel without tyre force: only brakes and drag act.
  Wheel& Brake(int index, float front, float rear, int gear) {
    // Ground and surface speed are both 10, so the wheel rolls without slip and the throttle is
    // closed. The brakes are written after this call because Roll zeroes them.
    Wheel& w = Roll(index, 10.0f, 10.0f, gear, 0.0f);
    w.m_vTyreForce = GVector3(0.0f, 0.0f, 0.0f);
    w.m_fGripUse = 1.0f;
    // Roll marks only its own wheel as near the ground. Both are marked here so that the other
    // wheel's contact is the same in each test.
    bike.Front().m_uFlags = bike.Rear().m_uFlags = Wheel::kFlagNearGround;
    bike.m_fFrontBrake = front;
    bike.m_fRearBrake = rear;
    return w;
  }
};

TEST_F(WheelForce, RearPedalBrakesTheRearWheelWithTheFrontBalanceAtOne) {
  // The shares are the precondition of the whole test: 1 in front and 0 at the rear tie each brake
  // command to a single wheel. With a mixed share the zero torques below would not hold.
  ASSERT_EQ(bike.Front().m_fFrontBrakeShare, 1.0f);
  ASSERT_EQ(bike.Rear().m_fFrontBrakeShare, 0.0f);
  Wheel& rear = Brake(Wheel::kRear, 0.0f, 1.0f, Engine::kFirst);
  rear.ApplyForces(1.0f / 120.0f);
  EXPECT_NEAR(rear.m_fBrakeTorque, bike.m_Params.fRearBrakeForce * rear.m_fRadius, 0.01f);
  Wheel& front = Brake(Wheel::kFront, 0.0f, 1.0f, Engine::kFirst);
  front.ApplyForces(1.0f / 120.0f);
  EXPECT_EQ(front.m_fBrakeTorque, 0.0f);
  // And the front lever goes to the front wheel only.
  Brake(Wheel::kRear, 1.0f, 0.0f, Engine::kFirst).ApplyForces(1.0f / 120.0f);
  EXPECT_EQ(bike.Rear().m_fBrakeTorque, 0.0f);
}

TEST_F(WheelForce, NeutralRollingHasABrakeTorqueFloor) {
  for (int i : {Wheel::kFront, Wheel::kRear}) {
    Wheel& w = Brake(i, 0.0f, 0.0f, Engine::kNeutral);
    w.ApplyForces(1.0f / 120.0f);
    // With no brake applied, neutral still yields a torque of 25 on either wheel, while first gear
    // yields exactly 0. The reference w stays valid for the second check, since Brake returns the
    // same wheel again.
    EXPECT_EQ(w.m_fBrakeTorque, 25.0f) << i;
    Brake(i, 0.0f, 0.0f, Engine::kFirst).ApplyForces(1.0f / 120.0f);
    EXPECT_EQ(w.m_fBrakeTorque, 0.0f) << i;
  }
}

TEST_F(WheelForce, TerrainDragRampsBetweenItsSpeeds) {
  SKD_TerrainMaterial sand{};
  // The drag is 0.5 times the 1000 N load, faded in between 5 and 10 m/s. At 7.5 m/s the ramp is
  // (7.5 - 5) / (10 - 5) = 0.5, which gives 250 N; from 10 m/s on it stays at 500 N.
  for (auto& v : sand.m_aValues) v = SKD_TerrainValues{1, 1, 0, 2, 0.5f, 5.0f, 10.0f, 0, 1};
  struct {
    float slide, drag;
  } cases[] = {{4.0f, 0.0f}, {5.0f, 0.0f}, {7.5f, 250.0f}, {10.0f, 500.0f}, {20.0f, 500.0f}};
  for (const auto& c : cases) {
    Wheel& w = Brake(Wheel::kRear, 0.0f, 0.0f, Engine::kFirst);
    w.m_poTerrain = &sand;
    w.m_vSlipVelocity = GVector3(c.slide, 0.0f, 0.0f);
    bike.m_Body.m_vVelocity = GVector3(c.slide, 0.0f, 0.0f);
    // Forces accumulate on the body, so it is cleared before each case. The slide runs along +x
    // and the drag against it, hence the negated x component in the check.
    bike.m_Body.m_vForce = GVector3(0.0f, 0.0f, 0.0f);
    w.ApplyForces(1.0f / 120.0f);
    EXPECT_NEAR(-bike.m_Body.m_vForce.x, c.drag, 0.01f) << c.slide;
  }
  // Never more than the energy of the motion within four steps.
  for (auto& v : sand.m_aValues) v.fFriction = 1000.0f;
  Wheel& w = Brake(Wheel::kRear, 0.0f, 0.0f, Engine::kFirst);
  w.m_poTerrain = &sand;
  w.m_vSlipVelocity = bike.m_Body.m_vVelocity = GVector3(20.0f, 0.0f, 0.0f);
  bike.m_Body.m_vForce = GVector3(0.0f, 0.0f, 0.0f);
  const float dt = 1.0f / 120.0f;
  w.ApplyForces(dt);
  // Uncapped, a friction of 1000 under 1000 N of load would ask for a million newtons. Four steps
  // last 4 / 120 s, so the cap is mass * 20 * 30 = 600 * mass, the force that would use up the
  // momentum in that time.
  EXPECT_NEAR(-bike.m_Body.m_vForce.x, bike.m_Body.m_fMass * 20.0f / (4.0f * dt), 1.0f);
}

TEST_F(WheelForce, AntiLockReleasesAndRecovers) {
  Wheel& w = Brake(Wheel::kFront, 1.0f, 0.0f, Engine::kFirst);
  ASSERT_EQ(w.m_bBrakeModulation, 1);
  const float full = bike.m_Params.fBrakeForce * w.m_fRadius;
  // The passes form one sequence on the same wheel and cannot be reordered. Rising slip multiplies
  // the modulation by 0.8 twice (1, 0.8, 0.64), the drop from 0.6 to 0.3 holds it at 0.64, and
  // slip near zero brings it back through 0.928 to 1.
  struct {
    float slip, modulation;
  } passes[] = {{0.5f, 0.8f}, {0.6f, 0.64f}, {0.3f, 0.64f}, {0.01f, 0.928f}, {0.0f, 1.0f}};
  for (const auto& p : passes) {
    w.m_State.m_fTractionSlip = p.slip;
    w.ApplyForces(1.0f / 120.0f);
    EXPECT_NEAR(w.m_State.m_fBrakeModulation, p.modulation, 1e-5f) << p.slip;
    EXPECT_NEAR(w.m_fBrakeTorque, full * p.modulation, 0.05f) << p.slip;
    // The slip just used is kept as the previous one, which gives the next pass something to
    // compare with.
    EXPECT_EQ(w.m_State.m_fTractionSlipPrev, p.slip);
  }
}

}  // namespace
