/*
 * Checks a wheel one stage at a time: parameter setup, suspension, spin under braking, tyre wear
 * and surface lookup. The tests fill in by hand the fields a stage reads, call it, and compare the
 * fields it leaves behind. Setup, suspension and surface tests use a wheel on its own, while the
 * spin and wear tests take theirs from a Vehicle, whose engine clutch and flags they also touch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "libs/physics/Vehicle.h"
#include "libs/physics/Wheel.h"

namespace {

using Physics::Wheel;
using Physics::WheelParams;
using ORV::GVector3;

// The literals 2.1 (grip) and 50000 (spring stiffness) in the expectations come from these
// defaults, so changing SetDefaults means changing them too.
WheelParams Params() {
  WheelParams p;
  p.SetDefaults();
  return p;
}

TEST(WheelSetup, ConversionsAndCompounds) {
  WheelParams p = Params();
  p.fHeatingIncrease = 1500.0f;
  p.fHeatingDecrease = 100.0f;
  p.fHeatingSkidIncrease = 50.0f;
  p.fDryMediumMaxGripMultiplier = 1.2f;
  p.fDryMediumStartGripMultiplier = 0.5f;
  p.fDryMediumEndGripMultiplier = 0.8f;
  p.fDryMediumSkidDecayFactor = 0.3f;
  p.fSoftSkidDecayFactor = 0.7f;
  p.fSoftSkidDecayFraction = 0.25f;
  p.fEndGrip = 1.05f;
  Physics::WheelGeometry g{};
  g.m_fRadius = 0.3f;
  g.m_fRake = 0.4f;

  Wheel w;
  w.SetGeometry(g);
  w.m_iCompound = 1;
  w.Setup(p, 2.0f);
  // Compound 1 picks the dry medium multipliers: grip is 2.1 * 1.2 = 2.52, and the end ratio below
  // is 1.05 * 0.8 / 2.52, about 0.333.
  EXPECT_FLOAT_EQ(w.m_oParams.fGrip, 2.1f * 1.2f);
  EXPECT_FLOAT_EQ(w.m_oParams.fStartGrip, 2.1f * 0.5f);  // took fGrip, then scaled
  EXPECT_FLOAT_EQ(w.m_fStartGripRatio, 0.5f / 1.2f);
  EXPECT_FLOAT_EQ(w.m_fEndGripRatio, 1.05f * 0.8f / (2.1f * 1.2f));
  EXPECT_FLOAT_EQ(w.m_fSkidWear, 0.6f);  // times the time scale
  EXPECT_NEAR(w.m_oParams.fHeatingIncrease, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(w.m_oParams.fHeatingDecrease, 1.0f);
  EXPECT_FLOAT_EQ(w.m_oParams.fHeatingSkidIncrease, 0.5f);
  const float cr = std::cos(0.4f);
  // The rake raises the stiffness by 1 / cos squared: at 0.4 radians, 50000 becomes about 58938.
  EXPECT_FLOAT_EQ(w.m_oParams.fSpringStiffness, 50000.0f / (cr * cr));
  EXPECT_EQ(w.m_oParams.fTractivePeakValue, 3.0f);
  EXPECT_NE(w.m_pDecayCurve, nullptr);
  EXPECT_EQ(w.m_fWearGrip, 1.0f);

  // Compound 0 and anything outside 1..4 use multipliers 1 and soft wear.
  for (int compound : {0, 5, -3}) {
    Wheel s;
    s.SetGeometry(g);
    s.m_iCompound = compound;
    s.Setup(p, 1.0f);
    EXPECT_FLOAT_EQ(s.m_oParams.fGrip, 2.1f) << compound;
    EXPECT_FLOAT_EQ(s.m_fSkidWear, 0.7f) << compound;
    EXPECT_FLOAT_EQ(s.m_fStartGripRatio, 1.0f) << compound;
    EXPECT_FLOAT_EQ(s.m_fEndGripRatio, 1.05f / 2.1f) << compound;
    // The 0.75 is 1 minus the soft decay fraction 0.25, and 0.5 is the end grip ratio 1.05 / 2.1,
    // so the floor is 0.625.
    EXPECT_FLOAT_EQ(s.m_fWearFloor, 1.0f - 0.75f * (1.0f - 0.5f)) << compound;
  }
}

// The geometry is zeroed apart from the radius, so the rake is 0 and the stiffness stays at 50000,
// which the linear spring test relies on.
Wheel AirborneWheel() {
  Wheel w;
  Physics::WheelGeometry g{};
  g.m_fRadius = 0.3f;
  w.SetGeometry(g);
  w.Setup(Params(), 1.0f);
  w.SetStaticCompression(0.05f);
  w.m_vAxis = GVector3(0.0f, 1.0f, 0.0f);
  w.m_oPatch.m_vContactNormal = GVector3(0.0f, 1.0f, 0.0f);
  return w;
}

TEST(WheelSuspension, WheelInTheAirSettlesAtTheLowEnd) {
  Wheel w = AirborneWheel();
  w.m_State.m_fCompression = 0.05f;
  w.ComputeGroundCompression();  // the walker has no ground: depth 0
  EXPECT_EQ(w.m_fGroundCompression, -10.0f);
  for (int i = 0; i < 200; ++i) {
    // The order matters: the force comes from the current compression, the acceleration from that
    // force, and only then is the step integrated. The 200 steps of 0.01 cover two seconds.
    w.ComputeSuspensionForce();
    // The wheel falls away from the body under its weight.
    w.m_fSuspensionAccel = -w.m_fSuspensionForce / 25.0f - 9.81f;
    w.IntegrateSuspension(0.01f);
    w.ComputeGroundCompression();
  }
  // The wheel comes to rest 0.0001 below the low limit with its speed cleared, and there the
  // spring gives no force.
  EXPECT_FLOAT_EQ(w.m_State.m_fCompression, w.m_fCompressionLow - 0.0001f);
  EXPECT_EQ(w.m_State.m_fCompressionSpeed, 0.0f);
  w.ComputeSuspensionForce();
  EXPECT_EQ(w.m_fSuspensionForce, 0.0f);
}

TEST(WheelSuspension, LinearSpringWhenEnhanceIsOne) {
  Wheel w = AirborneWheel();
  w.m_oGround.m_fDepth = 0.1f;  // on the ground
  w.m_fCompressionLimit = w.m_fCompressionHigh;
  w.m_fGroundCompression = 0.0f;
  // Compression and speed are reset on each call, so calls don't affect one another. The x part
  // keeps the lateral axis at unit length: for leanY 0.7 it is about 0.714.
  auto force = [&](float leanY, float enhance) {
    w.m_oParams.fEnhanceCompression = enhance;
    w.m_State.m_fCompression = 0.12f;
    w.m_State.m_fCompressionSpeed = 0.0f;
    w.m_vContactVelocity = GVector3(0.0f, 0.0f, 0.0f);
    w.m_vLateral = GVector3(std::sqrt(1.0f - leanY * leanY), leanY, 0.0f);
    w.ComputeSuspensionForce();
    return w.m_fSuspensionForce;
  };
  EXPECT_EQ(force(0.0f, 1.0f), force(0.7f, 1.0f));
  // With no compression speed there is no damping, which leaves 50000 * 0.12 = 6000.
  EXPECT_EQ(force(0.0f, 1.0f), 50000.0f * 0.12f);
  EXPECT_NE(force(0.0f, 2.0f), force(0.7f, 2.0f));
}

TEST(WheelSpin, BrakedWheelStopsAndTheRearOpensTheClutch) {
  Physics::Vehicle v;
  Wheel& rear = v.Rear();
  rear.Setup(Params(), 1.0f);
  rear.m_State.m_fSpin = 1.0f;
  // This torque is far more than a spin of 1 needs to stop within 0.01, so the result must be held
  // at exactly 0 and not reverse. The front wheel checks the same from a negative spin.
  rear.m_fBrakeTorque = 1000.0f;
  rear.IntegrateSuspension(0.01f);
  EXPECT_EQ(rear.m_State.m_fSpin, 0.0f);
  EXPECT_EQ(v.m_Engine.m_fClutch, 1.0f);

  Wheel& front = v.Front();
  front.Setup(Params(), 1.0f);
  front.m_State.m_fSpin = -2.0f;
  front.m_fBrakeTorque = 1000.0f;
  front.IntegrateSuspension(0.01f);
  EXPECT_EQ(front.m_State.m_fSpin, 0.0f);
}

TEST(WheelTyre, DecayWithDistanceEndpointsAndFloor) {
  Physics::Vehicle v;
  v.m_wFlags = Physics::Vehicle::kHuman;
  Wheel& w = v.Front();
  WheelParams p = Params();
  p.fDecayStartDistance = 1000.0f;
  p.fDecayLinearity = 2.0f;
  p.fEndGrip = 1.05f;
  p.fSoftSkidDecayFraction = 0.2f;
  w.m_bTyreModel = 1;
  w.Setup(p, 1.0f);
  w.SetDecayEndDistance(5000.0f);
  // Grip is whole at the start distance and at the floor at the end distance; 3000 lies midway and
  // must fall strictly between.
  w.m_State.m_fDistance = 1000.0f;
  w.UpdateTyreState(0.01f);
  EXPECT_EQ(w.m_fWearGrip, 1.0f);
  w.m_State.m_fDistance = 5000.0f;
  w.UpdateTyreState(0.01f);
  EXPECT_FLOAT_EQ(w.m_fWearGrip, w.m_fWearFloor);
  w.m_State.m_fDistance = 3000.0f;
  w.UpdateTyreState(0.01f);
  EXPECT_GT(w.m_fWearGrip, w.m_fWearFloor);
  EXPECT_LT(w.m_fWearGrip, 1.0f);
  // With wear at 0.45 the same end distance gives wear plus the end grip ratio, no longer the
  // floor.
  w.m_State.m_fWear = 0.45f;
  w.m_State.m_fDistance = 5000.0f;
  w.UpdateTyreState(0.01f);
  EXPECT_FLOAT_EQ(w.m_fWearGrip, 0.45f + w.m_fEndGripRatio);
}

TEST(WheelContact, SurfaceTypesAreBounded) {
  SKD_TerrainMaterial a{}, b{};
  const SKD_TerrainMaterial* table[2] = {&a, &b};
  Wheel w;
  w.m_poDefaultTerrain = &a;
  w.SetSurfaceType(1, table, 2);
  EXPECT_EQ(w.m_poTerrain, &b);
  // With two entries, index 2 is the first invalid one. It falls back to type 0 and the default
  // terrain.
  w.SetSurfaceType(2, table, 2);  // beyond the table
  EXPECT_EQ(w.m_oPatch.m_iSurfaceType, 0);
  EXPECT_EQ(w.m_poTerrain, &a);
  w.SetSurfaceType(40, table, 2);
  EXPECT_EQ(w.m_oPatch.m_iSurfaceType, 0);
}

}  // namespace
