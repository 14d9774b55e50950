/*
 * Checks a vehicle from its construction defaults and resets, through its control handling, up to
 * whole simulated runs. The early tests write fields on a bare Vehicle and call one method, while
 * the snapshot and driving tests place a bike with SetupBike and advance it with RaceStep.
 * Commands go in as bytes, and ApplyControls turns them into fractions of 127, which the tests
 * read back. Several tests carry state from one call to the next, so the order of their blocks
 * matters. The snapshot tests fix byte offsets and the determinism test fixes hashes, so a moved
 * field or changed arithmetic shows up there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "libs/physics/PhysicsMath.h"
#include "libs/physics/Vehicle.h"
#include "libs/physics/tests/SimDriver.h"

namespace {

using Physics::Engine;
using Physics::Vehicle;
using Physics::VehicleSnapshot;
using ORV::GVector3;

TEST(VehicleRecord, ConstructionDefaults) {
  Vehicle v;
  EXPECT_EQ(v.m_iSubsteps, 2);
  EXPECT_EQ(v.m_State.m_fBrakeCondition, 1.0f);
  EXPECT_EQ(v.m_State.m_fHandlingCondition, 1.0f);
  EXPECT_EQ(v.m_State.m_fRecoveryTime, -1.0f);
  EXPECT_EQ(v.m_State.m_fFrontSteerGrip, 1.0f);
  EXPECT_EQ(v.m_State.m_fContactGap, 0.2f);
  EXPECT_EQ(v.m_fFlatFactor, 1.0f);
  EXPECT_EQ(v.m_fGripLeanThreshold, -1.0f);
  EXPECT_EQ(v.m_fPostureScale, 1.0f);
  EXPECT_EQ(v.m_Body.m_fMass, 10.0f);
  // Mass and inverse mass are stored separately and have to agree: 1 / 10 = 0.1.
  EXPECT_EQ(v.m_Body.m_fInvMass, 0.1f);
  EXPECT_EQ(v.m_Engine.m_fPowerMultiplier, 1.0f);
  EXPECT_EQ(v.m_Engine.m_cGear, 0);
  EXPECT_TRUE(v.m_Engine.m_bAutomatic);
  EXPECT_EQ(v.Front().m_iPosition, 0);
  EXPECT_EQ(v.Rear().m_poVehicle, &v);
  EXPECT_EQ(v.m_State.m_uState, 0u);
}

TEST(VehicleRecord, FullAndSoftReset) {
  Vehicle v;
  // Every field is dirtied again at the top of each pass, since the soft reset clears some of them
  // and keeps others. The ternaries below mark what survives a soft reset; the plain values are
  // cleared by both kinds.
  for (bool full : {false, true}) {
    v.m_State.m_fBrakeCondition = 0.5f;
    v.m_State.m_fHandlingCondition = 0.6f;
    v.m_State.m_fDistance = 1234.0f;
    v.m_Engine.m_fPowerMultiplier = 0.7f;
    v.m_State.m_fLeanAngle = 0.3f;
    v.m_cThrottle = 100;
    // 0xFE has the two top bits set and the lowest clear, the opposite of the expected 0x3F in
    // those places. The reset must therefore write the whole byte, not just set or clear bits.
    v.m_Engine.m_uEngineFlags = 0xFE;
    v.Rear().m_State.m_fWear = 0.2f;
    v.Reset(full);
    EXPECT_EQ(v.m_State.m_fBrakeCondition, full ? 1.0f : 0.5f);
    EXPECT_EQ(v.m_State.m_fHandlingCondition, full ? 1.0f : 0.6f);
    EXPECT_EQ(v.m_State.m_fDistance, full ? 0.0f : 1234.0f);
    EXPECT_EQ(v.m_Engine.m_fPowerMultiplier, full ? 1.0f : 0.7f);
    EXPECT_EQ(v.Rear().m_State.m_fWear, full ? 0.0f : 0.2f);  // tyres kept after a crash
    EXPECT_EQ(v.m_State.m_fLeanAngle, 0.0f);
    EXPECT_EQ(v.m_cThrottle, 0);
    EXPECT_EQ(v.m_State.m_fRecoveryTime, -1.0f);
    EXPECT_EQ(v.m_Engine.m_cGear, Engine::kNeutral);
    EXPECT_EQ(v.m_Engine.m_uEngineFlags, 0x3F);
  }
}

TEST(VehicleRecord, RealismOptions) {
  Vehicle v;
  v.m_wFlags = Vehicle::kAI;
  // The record is zeroed first, so options not named here count as off. That is why the gearbox
  // ends up manual although a new vehicle starts with an automatic one.
  Physics::SKD_VehicleRealism r{};
  r.m_bAutoBrakingPower = 1;
  r.m_fBrakingPower = 0.3f;
  r.m_bTerrainVariant = 7;
  r.m_iFrontCompound = 3;
  r.m_iRearCompound = 4;
  v.SetRealismOptions(r);
  // With the kAI flag and automatic braking power both set, the 0.3 is replaced by full power.
  EXPECT_EQ(v.m_Realism.m_fBrakingPower, 1.0f);
  EXPECT_FALSE(v.m_Engine.m_bAutomatic);
  // The 7 comes out as 1 on the vehicle and is handed on to the wheel in that form.
  EXPECT_EQ(v.m_iTerrainVariant, 1);
  EXPECT_EQ(v.Rear().m_iTerrainVariant, 1);
  EXPECT_EQ(v.Front().m_bBrakeModulation, 1);
  EXPECT_EQ(v.Rear().m_bBrakeModulation, 0);
  EXPECT_EQ(v.Front().m_iCompound, 3);
  EXPECT_EQ(v.Rear().m_iCompound, 4);
  EXPECT_EQ(v.m_bRealismApplied, 1);
}

TEST(VehicleStep, FlatFactorAndSpecialTerrains) {
  Vehicle v;
  SKD_TerrainMaterial road{}, grass{};
  road.m_iMaterialIndex = 4;
  grass.m_iMaterialIndex = 9;
  const int32_t special[2] = {1, 4};
  v.Front().m_poTerrain = &road;
  v.Rear().m_poTerrain = &grass;
  // The factor is 1 up to a slope of 0.1 and falls in a straight line to 0 at 0.2, whatever the
  // sign: for -0.15 it is (0.2 - 0.15) / 0.1 = 0.5.
  struct {
    float pitch, flat;
  } cases[] = {{0.0f, 1.0f}, {0.1f, 1.0f}, {-0.15f, 0.5f}, {0.2f, 0.0f}, {0.25f, 0.0f}};
  for (auto c : cases) {
    // The y part is worked out from the slope so that the normal keeps unit length.
    v.Rear().m_oPatch.m_vContactNormal = GVector3(0.0f, std::sqrt(1.0f - c.pitch * c.pitch), c.pitch);
    v.BeginStep(0.0f, true);
    EXPECT_NEAR(v.m_fFlatFactor, c.flat, 1e-5f) << c.pitch;
  }
  EXPECT_TRUE(v.Front().IsOffTrack() && v.Rear().IsOffTrack());  // empty list
  // The list holds materials 1 and 4. The road under the front wheel is 4 and counts as on the
  // track; the grass is 9 and does not. One wheel on the track is enough to keep m_bBothOffTrack
  // at 0.
  v.m_pSpecialTerrains = special;
  v.m_nSpecialTerrains = 2;
  v.BeginStep(0.0f, true);
  EXPECT_FALSE(v.Front().IsOffTrack());
  EXPECT_TRUE(v.Rear().IsOffTrack());
  EXPECT_EQ(v.m_bBothOffTrack, 0);
}

TEST(VehicleControls, PostureCircleAndExclusion) {
  Vehicle v;
  v.m_Params.fDriverSmorzer = 0.0f;  // no smoothing: read the raw posture
  // Steering and posture share a unit circle, and steering has priority. A steer of 90 leaves
  // sqrt(1 - (90 / 127)^2), about 0.706, so a full tuck is cut to that. A posture of 64 without
  // steering lies inside the circle and passes unchanged, while full steering leaves nothing.
  struct {
    int8_t steer, posture;
    float expected;
  } cases[] = {{127, 127, 0.0f},
               {0, -127, -1.0f},
               {90, -127, -std::sqrt(1.0f - 8100.0f / 16129.0f)},
               {0, 64, 64.0f / 127.0f},
               {-127, 0, 0.0f}};
  for (auto c : cases) {
    v.m_cSteer = c.steer;
    v.m_cRiderPosture = c.posture;
    v.ApplyControls(0.01f, false);
    EXPECT_FLOAT_EQ(v.m_State.m_fPosture, c.expected) << int(c.steer) << "/" << int(c.posture);
  }
  v.m_Engine.m_cGear = 3;
  v.m_State.m_fSpeed = 20.0f;
  // Throttle and front brake exclude each other. With 100 against 5 the brake is dropped, and with
  // the values swapped the throttle is.
  v.m_cThrottle = 100;
  v.m_cFrontBrake = 5;
  v.ApplyControls(0.01f, false);
  EXPECT_EQ(v.m_fFrontBrake, 0.0f);
  EXPECT_FLOAT_EQ(v.m_fThrottle, 100.0f / 127.0f);
  v.m_cThrottle = 5;
  v.m_cFrontBrake = 100;
  v.ApplyControls(0.01f, false);
  EXPECT_EQ(v.m_fThrottle, 0.0f);
  EXPECT_FLOAT_EQ(v.m_fFrontBrake, 100.0f / 127.0f);
  EXPECT_FALSE(v.m_State.m_uState & Vehicle::kStateRearBrake);
  v.m_cRearBrake = 11;
  v.ApplyControls(0.01f, false);
  EXPECT_TRUE(v.m_State.m_uState & Vehicle::kStateRearBrake);
  // Both brakes are released here, so the zero throttle can only come from the blocking argument
  // and not from the exclusion tested above.
  v.m_cThrottle = 127;
  v.m_cFrontBrake = 0;
  v.m_cRearBrake = 0;
  v.ApplyControls(0.01f, true);  // blocked by the race
  EXPECT_EQ(v.m_fThrottle, 0.0f);
}

TEST(VehicleControls, ReverseThrottleFallsWithSpeed) {
  Vehicle v;
  Physics::EngineParams p;
  p.SetDefaults();
  v.m_Engine.Setup(p);
  v.m_wFlags = Vehicle::kHuman;
  v.m_Engine.m_cGear = Engine::kReverse;
  v.m_cRearBrake = 0x80;  // reverse request: full throttle backwards
  v.m_State.m_fSpeed = 1.5f;
  v.ApplyControls(0.01f, false);
  EXPECT_NEAR(v.m_fThrottle, 0.5f, 1e-5f);
  v.m_State.m_fSpeed = 2.53f;
  v.ApplyControls(0.01f, false);
  EXPECT_EQ(v.m_fThrottle, 0.0f);
  // At 2.53 m/s the reverse speed is 1.687 times 1.5, so the throttle is shut and the front brake
  // takes over with 0.2 * (1.687 - 1.02), about 0.133.
  EXPECT_NEAR(v.m_fFrontBrake, 0.2f * (2.53f / 1.5f - 1.02f), 1e-5f);
}

TEST(VehicleControls, ManualGearUpOnTheRisingEdgeOnly) {
  Vehicle v;
  Physics::EngineParams p;
  p.SetDefaults();
  v.m_Engine.Setup(p);
  // An automatic box could change gear by itself, which would hide what the request bit does.
  v.m_Engine.m_bAutomatic = false;
  v.m_wFlags = Vehicle::kHuman;
  v.m_Engine.m_cGear = Engine::kFirst;
  v.m_Engine.m_fSpeed = 400.0f;
  v.m_State.m_fSpeed = 10.0f;
  // The top bit of the throttle byte is the gear-up request; the low seven bits still carry the
  // throttle of 100.
  v.m_cThrottle = 0x80 | 100;
  v.ApplyControls(0.01f, false);  // bit 19 was clear: no edge yet
  EXPECT_EQ(v.m_Engine.m_cGear, Engine::kFirst);
  // A release has to be seen by one ApplyControls call before the next press counts. Without this
  // call the second press would look like the first one still held.
  v.m_cThrottle = 100;
  v.ApplyControls(0.01f, false);
  v.m_cThrottle = 0x80 | 100;
  v.ApplyControls(0.01f, false);
  EXPECT_EQ(v.m_Engine.m_cGear, 3);
  // Fifty calls of 0.01 s hold the request for half a second, and the gear must not climb again.
  for (int i = 0; i < 50; ++i) v.ApplyControls(0.01f, false);  // held down
  EXPECT_EQ(v.m_Engine.m_cGear, 3);
}

TEST(VehicleSnapshot, LayoutAndByteForByteRoundTrip) {
  simtest::Track track;
  Vehicle a;
  simtest::SetupBike(a, track, GVector3(0.0f, 0.62f, 0.0f));
  a.m_cThrottle = 90;
  a.m_cSteer = 20;
  for (int i = 0; i < 60; ++i) simtest::RaceStep(a, track);
  // A negative count shows how the field is packed: -3 in a single signed byte is 0xFD, which is
  // checked below.
  a.m_State.m_nSkidSteps = -3;
  a.m_State.m_nCrashSteps = 1234;
  VehicleSnapshot s1;
  a.SaveState(s1);

  // The floats are copied out of the byte array because their offsets are what is being tested.
  // The body starts at 0, the state at 96, the engine at 260 and the wheels at 280 and 344, 64
  // bytes apart.
  float f;
  std::memcpy(&f, s1.m_aBytes + 12, 4);
  EXPECT_EQ(f, a.m_Body.m_qOrientation.w);
  std::memcpy(&f, s1.m_aBytes + 16, 4);
  EXPECT_EQ(f, a.m_Body.m_vPosition.x);
  std::memcpy(&f, s1.m_aBytes + 96 + 4 * 4, 4);
  EXPECT_EQ(f, a.m_State.m_fSpeed);
  EXPECT_EQ(s1.m_aBytes[96 + 156], 0xFD);
  std::memcpy(&f, s1.m_aBytes + 260, 4);
  EXPECT_EQ(f, a.m_Engine.m_fSpeed);
  EXPECT_EQ(s1.m_aBytes[276], static_cast<uint8_t>(a.m_Engine.m_cGear));
  EXPECT_EQ(s1.m_aBytes[277], a.m_Engine.m_uEngineFlags);
  std::memcpy(&f, s1.m_aBytes + 280 + 12, 4);
  EXPECT_EQ(f, a.Front().m_State.m_fSpin);
  std::memcpy(&f, s1.m_aBytes + 344 + 4, 4);
  EXPECT_EQ(f, a.Rear().m_State.m_fCompression);

  Vehicle b;
  // The second bike starts 50 m away on both axes, so any match with the first has to come from
  // LoadState.
  simtest::SetupBike(b, track, GVector3(50.0f, 0.62f, 50.0f));
  b.LoadState(s1);
  EXPECT_EQ(b.m_vReferencePoint, a.m_Body.m_vPosition);
  EXPECT_EQ(0, std::memcmp(&b.m_Body.m_vVelocity, &a.m_Body.m_vVelocity, sizeof(GVector3)));
  VehicleSnapshot s2;
  b.SaveState(s2);
  // Saving again must reproduce every byte, which also covers the fields not checked one by one
  // above.
  EXPECT_EQ(0, std::memcmp(s1.m_aBytes, s2.m_aBytes, VehicleSnapshot::kSize));

  // A gear byte the box does not have is not taken over.
  s2.m_aBytes[276] = 42;
  b.LoadState(s2);
  EXPECT_EQ(b.m_Engine.m_cGear, Engine::kNeutral);
}

// The same inputs give the same bits in every build (the test and bench
// builds run this same test against the value recorded here).
TEST(VehicleDeterminism, SnapshotAfterTenSecondsMatchesTheRecordedValue) {
  simtest::Track track(80, 5.0f);
  Vehicle v;
  simtest::SetupBike(v, track, GVector3(0.0f, 0.62f, -150.0f));
  // Ran0 advances this seed on each call, so the steering noise is the same sequence in every run.
  int32_t seed = 4242;
  uint64_t trace = 0;
  for (int step = 0; step < 600; ++step) {
    // The 600 steps cover full throttle up to step 399, coasting up to 449 and braking to the end,
    // so different parts of the simulation feed the hash.
    v.m_cThrottle = static_cast<uint8_t>(step < 400 ? 127 : 0);
    v.m_cFrontBrake = static_cast<uint8_t>(step >= 450 ? 90 : 0);
    v.m_cSteer = static_cast<int8_t>(static_cast<int>(Ran0(seed) * 60.0f) - 30);
    v.m_cRiderPosture = static_cast<int8_t>(step % 200 < 100 ? -127 : 40);
    simtest::RaceStep(v, track);
    VehicleSnapshot s;
    v.SaveState(s);
    // XOR alone would cancel two equal snapshots, for example when the bike stands still. Adding
    // the step number first keeps them apart.
    trace ^= simtest::Fnv1a(s.m_aBytes, VehicleSnapshot::kSize) + static_cast<uint64_t>(step);
  }
  // These two checks make sure the hash describes a bike that really drove and stayed finite.
  EXPECT_GT(v.m_State.m_fDistance, 10.0f);
  EXPECT_TRUE(std::isfinite(v.m_Body.m_vPosition.x));
  VehicleSnapshot s;
  v.SaveState(s);
  const uint64_t last = simtest::Fnv1a(s.m_aBytes, VehicleSnapshot::kSize);
  // Recorded once; a change here means the simulation's arithmetic changed.
  EXPECT_EQ(last, 0x06c2fb2deb8bb4e4ull);
  // The trace covers all steps, so it catches a difference that has faded again by the last one.
  EXPECT_EQ(trace, 0x2710d6869129c973ull);
}

}  // namespace

namespace {

// The closed course of the race benchmark: a bike under full throttle,
// turned back by the driver after every step, laps it with both wheels on
// the map for a simulated minute, and really goes round (it passes every
// quarter of the oval).
TEST(VehicleCourse, SteeredBikeStaysOnTheOvalForAMinute) {
  const simtest::Oval course;
  simtest::Track track(course.MakeMesh());
  Vehicle v;
  simtest::SetupBike(v, track, course.At(0.0f, 0.0f, 0.62f));
  v.m_cThrottle = 100;
  int offMap = 0;
  bool quarters[4] = {};
  // Sixty steps to the second for sixty seconds, 3600 in all.
  for (int step = 0; step < 60 * 60; ++step) {
    simtest::RaceStep(v, track);
    offMap += !simtest::AllWheelsOnMap(v);
    // The driver steers after the step, so the command takes effect in the next one.
    simtest::SteerBack(v, course);
    const GVector3& p = v.m_Body.m_vPosition;
    // The signs of x and z pick one of four slots: x = -3 and z = 4 gives 1 + 0 = 1. A bike
    // circling in one corner would leave slots false.
    quarters[(p.x >= 0.0f ? 0 : 1) + (p.z >= 0.0f ? 0 : 2)] = true;
  }
  EXPECT_EQ(offMap, 0);
  for (bool q : quarters) EXPECT_TRUE(q);
  EXPECT_GT(v.m_State.m_fDistance, 500.0f);
}

}  // namespace
