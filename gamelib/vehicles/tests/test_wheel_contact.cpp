// Wheel-ground contact: the wheel's walker finds the ground, the map's edge
// is a wall that pushes the bike back (and crashes it when it meets the
// wall strongly pitched), the player's ground normal is averaged along the
// wheel's path.
#include <gtest/gtest.h>

#include <cmath>

#include "gamelib/vehicles/tests/RaceRig.h"

namespace {

using ORV::GVector3;
using Physics::Wheel;
using racerig::Race;

// Puts the bike (heading +z) so that the front wheel's ground probe lies at
// (x, z), with the walker found there, and the body at height y.
void PutFrontProbeAt(Race& race, float x, float z, float y = 0.55f) {
  CKD_PhysicsComponent& b = race.Bike(0);
  const Wheel& w = b.Front();
  b.m_Body.m_vPosition = GVector3(x - w.m_vRestCentre.x, y, z - w.m_vRestCentre.z);
  b.m_vReferencePoint = b.m_Body.m_vPosition;
  CKD_StcTriangle walker;
  walker.Locate(x > 14.9f ? 14.9f : x, z, race.map);
  b.SetGroundContact(walker);
}

class WheelContact : public ::testing::Test {
 protected:
  WheelContact() : race(racerig::Straight(), 1) { race.Place(0, 0.0f, 0.0f); }
  Race race;
};

TEST_F(WheelContact, BorderPushesBackAlongItsNormalAndCrashesOnlyWhenPitched) {
  struct Case {
    float overshoot;
    float pitch;
    int crashes;
  };
  const Case cases[] = {{0.3f, 0.0f, 0}, {0.5f, 0.2f, 0}, {0.5f, -0.2f, 0}, {0.2f, 0.21f, 1}, {0.2f, -0.5f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "overshoot " << c.overshoot << " pitch " << c.pitch);
    CKD_PhysicsComponent& b = race.Bike(0);
    race.Vehicle(0).borderCrashes = 0;
    PutFrontProbeAt(race, 15.0f + c.overshoot, 50.0f);
    b.m_fPitch = c.pitch;
    const GVector3 before = b.m_Body.m_vPosition;
    EXPECT_TRUE(race.obstacles.CalcWheelCollisionNew(1.0f / 120.0f, b, Wheel::kFront));
    const GVector3 moved = b.m_Body.m_vPosition - before;
    // Back inside along the edge's inward normal by the overshoot, plus the
    // walker's own few centimetres inside the edge.
    EXPECT_LT(moved.x, -c.overshoot + 1e-5f);
    EXPECT_GT(moved.x, -c.overshoot - 0.03f - 1e-5f);
    EXPECT_EQ(moved.y, 0.0f);
    EXPECT_EQ(moved.z, 0.0f);
    EXPECT_EQ(b.m_vReferencePoint, b.m_Body.m_vPosition);
    EXPECT_EQ(race.Vehicle(0).borderCrashes, c.crashes);
    // The ground is the edge's height under the probe; the walker stays on the map.
    EXPECT_EQ(b.Front().m_oPatch.m_vGroundPoint.y, 0.0f);
    EXPECT_TRUE(b.Front().m_oGround.m_oTriangle.IsInside(b.Front().m_oGround.m_vPos.x, b.Front().m_oGround.m_vPos.z));
  }
}

TEST_F(WheelContact, WheelInTheAirTakesTheGroundBelowWithoutAPush) {
  CKD_PhysicsComponent& b = race.Bike(0);
  PutFrontProbeAt(race, 2.0f, 30.0f, 2.0f);
  const GVector3 before = b.m_Body.m_vPosition;
  EXPECT_FALSE(race.obstacles.CalcWheelCollisionNew(1.0f / 120.0f, b, Wheel::kFront));
  const Physics::ContactPatch& c = b.Front().m_oPatch;
  EXPECT_EQ(c.m_vContactPoint, c.m_vGroundPoint);
  EXPECT_EQ(c.m_vGroundPoint, b.Front().m_oGround.m_vPos);
  EXPECT_FLOAT_EQ(c.m_vGroundPoint.y, 0.0f);
  EXPECT_LT(b.Front().m_oGround.m_fDepth, 0.0f);
  EXPECT_EQ(b.m_Body.m_vPosition, before);
  // The surface under it is still known: tarmac in the middle of the road.
  EXPECT_EQ(b.Front().m_oPatch.m_iSurfaceType, 0);
  EXPECT_STREQ(b.Front().m_poTerrain->szTerrainName, "TARMAC");
}

TEST_F(WheelContact, GroundProbesAndRelocation) {
  GVector3 at;
  // On the map: the ground under the target.
  EXPECT_TRUE(race.obstacles.ProbeGround(0, GVector3(3.0f, 5.0f, 60.0f), at, Wheel::kRear, false));
  EXPECT_EQ(at, GVector3(3.0f, 0.0f, 60.0f));
  // Beyond the edge the walk stops at the border: refused when the border's
  // ground lies above the target, or when the caller refuses border stops.
  EXPECT_FALSE(race.obstacles.ProbeGround(0, GVector3(20.0f, 5.0f, 60.0f), at, Wheel::kRear, false));
  EXPECT_FALSE(race.obstacles.ProbeGround(0, GVector3(20.0f, -5.0f, 60.0f), at, Wheel::kRear, true));
  EXPECT_TRUE(race.obstacles.ProbeGround(0, GVector3(20.0f, -5.0f, 60.0f), at, Wheel::kRear, false));
  // The probes walk copies: the wheels' own walkers stay where they were.
  EXPECT_NEAR(race.Bike(0).Rear().m_oGround.m_vPos.z, race.Bike(0).Rear().m_oPatch.m_vGroundPoint.z, 1e-4f);

  // Relocation moves both wheels' walkers, clean, to the target.
  ASSERT_TRUE(race.obstacles.RelocateGroundContact(0, GVector3(-2.0f, 1.0f, 250.0f), at));
  EXPECT_EQ(at, GVector3(-2.0f, 0.0f, 250.0f));
  for (const Wheel& w : race.Bike(0).m_aWheels) {
    EXPECT_EQ(w.m_oGround.m_vPos, at);
    EXPECT_EQ(w.m_oGround.m_uFlags, 0u);
    EXPECT_EQ(w.m_oGround.m_iBorderMaterial, -1);
  }
  EXPECT_FALSE(race.obstacles.RelocateGroundContact(0, GVector3(40.0f, 1.0f, 250.0f), at));
  EXPECT_EQ(race.Bike(0).Front().m_oGround.m_vPos, GVector3(-2.0f, 0.0f, 250.0f));
}

// Along z: a pit 3 m deep (z < 0) reached by a steep slope (0..1), flat
// road (1..10), a rise of 0.5 m (10..11) and the map's end at 11.
adjbuild::Mesh Profile() {
  const float zs[] = {-10.0f, 0.0f, 1.0f, 10.0f, 11.0f};
  const float ys[] = {-3.0f, -3.0f, 0.0f, 0.0f, 0.5f};
  adjbuild::Mesh m;
  for (int r = 0; r < 5; ++r) {
    m.vertices.push_back({-5.0f, ys[r], zs[r]});
    m.vertices.push_back({5.0f, ys[r], zs[r]});
  }
  for (int r = 0; r < 4; ++r) {
    const int a = 2 * r;
    adjbuild::Face f, g;
    f.v[0] = a;
    f.v[1] = a + 1;
    f.v[2] = a + 3;
    g.v[0] = a;
    g.v[1] = a + 3;
    g.v[2] = a + 2;
    m.faces.push_back(f);
    m.faces.push_back(g);
  }
  m.terrainNames = {"TARMAC"};
  m.materialNames = {"TARMAC"};
  return m;
}

TEST(WheelNormal, AveragedOverValidSamplesOnly) {
  Race race(Profile(), 1);
  CKD_PhysicsComponent& b = race.Bike(0);
  race.Place(0, 0.0f, 5.0f);
  const float dt = 1.0f / 120.0f;
  const float k = race.obstacles.m_fNormalSampleScale;
  const GVector3 flat(0.0f, 1.0f, 0.0f);
  const GVector3 rise = GVector3(0.0f, 1.0f, -0.5f).Normalized();
  struct Case {
    const char* what;
    float z;      // probe
    float reach;  // metres covered in k x dt
    int samples;
    GVector3 expected;
  };
  const GVector3 mixed = (flat * 5.0f + rise * 2.0f).Normalized();
  const Case cases[] = {
      // Ahead beyond the map's end and behind into the pit: only the
      // triangle and one sample on the flat count.
      {"border and air", 8.0f, 11.7f, 3, flat},
      {"on the rise, no samples", 10.5f, 1.0f, 0, rise},
      // 9.1, 8.7, 8.3 behind and 9.9 ahead on the flat, 10.3 and 10.7 on the rise.
      {"valid samples", 9.5f, 1.2f, 3, mixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    race.obstacles.m_iNormalSamples = c.samples;
    PutFrontProbeAt(race, 0.0f, c.z, c.z > 10.0f ? 0.8f : 0.55f);
    b.m_Body.m_vVelocity = GVector3(0.0f, 0.0f, c.reach / (k * dt));
    EXPECT_FALSE(race.obstacles.CalcWheelCollisionNew(dt, b, Wheel::kFront));
    const GVector3& n = b.Front().m_oPatch.m_vContactNormal;
    EXPECT_NEAR(n.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(n.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(n.z, c.expected.z, 1e-5f);
  }
  // A bike without the player flag takes the triangle's normal.
  race.Vehicle(0).entry.m_uFlags = 0;
  race.obstacles.m_iNormalSamples = 3;
  PutFrontProbeAt(race, 0.0f, 9.5f);
  b.m_Body.m_vVelocity = GVector3(0.0f, 0.0f, 1.2f / (k * dt));
  race.obstacles.CalcWheelCollisionNew(dt, b, Wheel::kFront);
  EXPECT_EQ(b.Front().m_oPatch.m_vContactNormal, b.Front().m_oGround.m_oTriangle.m_vNormal);
}

}  // namespace
