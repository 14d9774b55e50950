// The collision hull: its points from the model and the rider's lean, its
// ground and wall contacts, the push out of them and the scrape timer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gamelib/vehicles/tests/RaceRig.h"
#include "libs/physics/PhysicsReport.h"

namespace {

using ORV::GVector3;
using Physics::Vehicle;
using racerig::Race;

TEST(CollisionHull, KneesAndHelmetFollowTheLean) {
  Race race(racerig::Straight(), 1);
  CKD_PhysicsComponent& b = race.Bike(0);
  const Physics::RiderParams& r = b.m_pParameterSet->m_Rider;
  const float limit = b.m_Params.fLeanLimit;
  struct Case {
    float lean;  // share of the lean limit
    float knee0, knee1, helmet8, helmet9;  // sideways offsets
  };
  const float s0 = r.fKneeStartIncSide, d0 = r.fKneeDeltaIncSide, s1 = r.fHelmetStartIncSide,
              d1 = r.fHelmetDeltaIncSide;
  const Case cases[] = {
      {0.0f, -s0, s0, -s1, s1},
      // Full lean to the positive side: the knee on that side moves in to
      // the centre line and no further, the other out by the delta.
      {1.0f, -s0 - d0, std::fmax(0.0f, s0 - d0), -s1 - d1, std::fmax(0.0f, s1 - d1)},
      {-1.0f, std::fmin(0.0f, -s0 + d0), s0 + d0, std::fmin(0.0f, -s1 + d1), s1 + d1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lean);
    b.m_State.m_fLeanAngle = c.lean * limit;
    const int points[4] = {0, 1, 8, 9};
    const float want[4] = {c.knee0, c.knee1, c.helmet8, c.helmet9};
    for (int k = 0; k < 4; ++k) {
      const GVector3 d = b.GetColliPoint(points[k]) - b.m_avColliPoints[points[k]];
      EXPECT_FLOAT_EQ(d.x, want[k]) << points[k];
      EXPECT_FLOAT_EQ(d.y, points[k] < 8 ? r.fKneeStartIncUp : r.fHelmetIncUp);
    }
    EXPECT_EQ(b.GetColliPoint(5), b.m_avColliPoints[5]);  // footpegs and fairing stay
  }
  Physics::ResetReports();
  EXPECT_EQ(b.GetColliPoint(12), GVector3(0.0f, 0.0f, 0.0f));
  EXPECT_STREQ(Physics::GetLastReport(), "i_iPointId out of bound");
}

// A race vehicle whose model offers dummies or a box.
class ModelVehicle : public racerig::FakeVehicle {
 public:
  int GetHullDummies(GVector3* out, int capacity) const override {
    for (int i = 0; i < count && i < capacity; ++i) out[i] = dummies[i];
    return count;
  }
  bool GetModelBoundingBox(GVector3& min, GVector3& max) const override {
    min = GVector3(-0.4f, 0.0f, -1.0f);
    max = GVector3(0.4f, 1.2f, 1.0f);
    return true;
  }
  int count = 0;
  GVector3 dummies[12];
};

TEST(CollisionHull, BuiltFromTwelveOrEightDummiesOrTheModelsBox) {
  ModelVehicle v;
  CKD_PhysicsComponent& b = v.physics;
  b.m_vCentreOfGravity = GVector3(0.0f, 0.5f, 0.0f);
  for (int i = 0; i < 12; ++i) v.dummies[i] = GVector3(i % 2 ? 0.3f : -0.3f, 0.1f * static_cast<float>(i), i % 4 < 2 ? -0.8f : 0.9f);
  struct Case {
    int count;
    GVector3 p0, p4, p8;
    float halfWidth;
  };
  const Case cases[] = {
      {12, GVector3(-0.3f, -0.5f, -0.8f), GVector3(-0.3f, -0.1f, -0.8f), GVector3(-0.3f, 0.3f, -0.8f), 0.3f},
      // Eight: knees from 0-3 lowered and drawn in, fairing 4-7 raised,
      // helmet from 0-3 drawn in; the front knees take the fairing's z.
      {8, GVector3(-0.3f * 0.62f, -0.9f, -0.8f), GVector3(-0.27f, 0.15f, -0.8f), GVector3(-0.3f * 0.26f, -0.47f, -0.8f),
       0.3f * 0.62f},
      // The box: footpegs at 0.4 of its width and half its length, 0.15 up.
      {0, GVector3(-0.28f, 0.175f, -0.75f), GVector3(-0.16f, -0.35f, -0.5f), GVector3(-0.4f, 0.7f, -1.0f), 0.28f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    v.count = c.count;
    b.BuildHull();
    const GVector3 got[3] = {b.m_avColliPoints[0], b.m_avColliPoints[4], b.m_avColliPoints[8]};
    const GVector3 want[3] = {c.p0, c.p4, c.p8};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[k].x, want[k].x, 1e-5f) << k;
      EXPECT_NEAR(got[k].y, want[k].y, 1e-5f) << k;
      EXPECT_NEAR(got[k].z, want[k].z, 1e-5f) << k;
    }
    EXPECT_NEAR(b.m_fHullHalfWidth, c.halfWidth, 1e-5f);
    EXPECT_EQ(b.m_fHullFront, b.m_avColliPoints[2].z);
    EXPECT_EQ(b.m_fHullRear, -b.m_avColliPoints[0].z);
    EXPECT_GT(b.m_fHullRadius, 0.5f);
    if (c.count == 8) {
      EXPECT_EQ(b.m_avColliPoints[2].z, b.m_avColliPoints[6].z);
    }
  }
}

TEST(CollisionHull, OppositeWallPushesLetTheLargerWin) {
  racerig::FakeVehicle v;
  CKD_PhysicsComponent& b = v.physics;
  b.m_bHullValid = 1;
  b.m_avColliPointsWorld[1] = GVector3(1.0f, 0.5f, 0.0f);
  b.m_avColliPointsWorld[0] = GVector3(-1.0f, 0.5f, 0.0f);
  struct Case {
    float first, second;  // signed push lengths along +x
    float expected;
  };
  const Case cases[] = {{-0.2f, 0.5f, 0.5f}, {0.5f, -0.2f, 0.5f}, {-0.5f, 0.2f, -0.5f}, {0.3f, 0.1f, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    b.m_Body.m_vPosition = b.m_vReferencePoint = GVector3(0.0f, 0.5f, 0.0f);
    b.m_iNumOfColliData = 0;
    const float pushes[2] = {c.first, c.second};
    for (int k = 0; k < 2; ++k) {
      const int hull = k;  // points at -1 and +1
      const GVector3 n(pushes[k] > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
      const GVector3 at = b.m_avColliPointsWorld[hull] + n * std::fabs(pushes[k]);
      b.GetFreeColliData(2, at, n, at - b.m_vReferencePoint, 0, hull, 0.0f);
    }
    b.ResolveColliData();
    EXPECT_NEAR(b.m_Body.m_vPosition.x, c.expected, 1e-6f);
    EXPECT_EQ(b.m_Body.m_vPosition.y, 0.5f);
    EXPECT_EQ(b.m_vReferencePoint, b.m_Body.m_vPosition);
  }
  // Beyond sixteen contacts a sub-step's records are dropped, reported.
  b.m_iNumOfColliData = 0;
  Physics::ResetReports();
  for (int i = 0; i < 20; ++i) b.GetFreeColliData(1, GVector3(), GVector3(0, 1, 0), GVector3(), 0, 0, 0.01f);
  EXPECT_EQ(b.m_iNumOfColliData, 16);
  EXPECT_EQ(Physics::GetReportCount(), 4u);
}

TEST(CollisionHull, LongScrapesAtSpeedRequestAFall) {
  struct Case {
    float gap;
    float speed;
    bool fall;
  };
  const Case cases[] = {{0.05f, 12.0f, true}, {0.15f, 12.0f, false}, {0.05f, 8.0f, false}, {0.0f, 12.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << c.gap << " speed " << c.speed);
    racerig::FakeVehicle v;
    CKD_PhysicsComponent& b = v.physics;
    b.m_State.m_fSpeed = c.speed;
    const float dt = 0.01f;
    // 0.1 s of contact, then the gap, for 0.9 s of scraping in all.
    float t = 0.0f, inGap = 0.0f;
    bool touching = true;
    while (t < 0.9f) {
      b.UpdateContactStress(dt, touching);
      t += dt;
      if (touching && c.gap > 0.0f && std::fmod(t, 0.1f) < dt) {
        touching = false;
        inGap = 0.0f;
      } else if (!touching && (inGap += dt) >= c.gap - 1e-4f) {
        touching = true;
      }
    }
    EXPECT_EQ(b.FallRequested(), c.fall);
  }
}

TEST(CollisionHull, PointsBelowTheGroundLiftTheBike) {
  Race race(racerig::Straight(), 1);
  race.Place(0, 0.0f, 20.0f);
  CKD_PhysicsComponent& b = race.Bike(0);
  race.Step();
  ASSERT_TRUE(race.obstacles.HullCollision(b) == false);  // upright and on its wheels: nothing touches

  // Sunk 1.3 m: the knees are under the road and lift it out.
  b.m_Body.m_vPosition.y -= 1.3f;
  b.m_vReferencePoint = b.m_Body.m_vPosition;
  b.m_bHullValid = 0;
  ASSERT_TRUE(race.obstacles.HullCollision(b));
  float deepest = 0.0f;
  for (int i = 0; i < b.m_iNumOfColliData; ++i) {
    EXPECT_EQ(b.m_aColliData[i].m_iKind, 1);
    deepest = std::fmax(deepest, b.m_aColliData[i].m_fDepth);
  }
  const float y = b.m_Body.m_vPosition.y;
  b.ResolveColliData();
  EXPECT_FLOAT_EQ(b.m_Body.m_vPosition.y, y + deepest);

}

// A U of 5 m cells: two arms along z joined at the far end (z 25..30).
adjbuild::Mesh UShape() {
  adjbuild::Mesh m = adjbuild::MakeFlatGrid(6, 6, 5.0f, -15.0f, 0.0f);
  std::vector<adjbuild::Face> kept;
  for (size_t f = 0; f < m.faces.size(); ++f) {
    const int cell = static_cast<int>(f / 2), i = cell % 6, j = cell / 6;
    if (!(j < 5 && (i == 2 || i == 3))) kept.push_back(m.faces[f]);
  }
  m.faces = kept;
  return m;
}

// A walker left far behind (after a reset) restarts from a neighbour's
// instead of walking the map: here its straight walk would end at the gap
// between the arms.
TEST(CollisionHull, LostWalkersAreReseededFromANeighbour) {
  Race race(UShape(), 1);
  race.Place(0, 10.0f, 10.0f);
  CKD_PhysicsComponent& b = race.Bike(0);
  race.Step();
  b.m_bHullValid = 0;
  b.UpdateColliPoints();
  b.m_aoHullGround[0].Locate(-10.0f, b.m_avColliPointsWorld[0].z, race.map);
  race.obstacles.HullPointCollision(b, 0, false);
  const GVector3& w = b.m_aoHullGround[0].m_vPos;
  const GVector3& p = b.m_avColliPointsWorld[0];
  EXPECT_LT(std::hypot(w.x - p.x, w.z - p.z), 0.1f);
  EXPECT_EQ(b.m_aoHullGround[0].m_uFlags & 1u, 0u);  // no border met
  // Without a neighbour near, the walker walks and meets the gap.
  for (CKD_StcTriangle& h : b.m_aoHullGround) h.Locate(-10.0f, p.z, race.map);
  race.obstacles.HullPointCollision(b, 0, false);
  EXPECT_EQ(b.m_aoHullGround[0].m_uFlags & 1u, 1u);
}

TEST(CollisionHull, APointBeyondTheWallPushesTheBikeBack) {
  Race race(racerig::Straight(), 1);
  race.Place(0, 14.0f, 30.0f);
  CKD_PhysicsComponent& b = race.Bike(0);
  race.Step();
  // Slid sideways: the right-hand points are past the map's edge at 15.
  b.m_Body.m_vPosition.x = 14.9f;
  b.m_vReferencePoint = b.m_Body.m_vPosition;
  b.m_bHullValid = 0;
  ASSERT_TRUE(race.obstacles.HullCollision(b));
  bool wall = false;
  for (int i = 0; i < b.m_iNumOfColliData; ++i) wall |= b.m_aColliData[i].m_iKind == 2;
  EXPECT_TRUE(wall);
  b.ResolveColliData();
  b.m_bHullValid = 0;
  b.UpdateColliPoints();
  for (int i = 0; i < 12; ++i) EXPECT_LT(b.m_avColliPointsWorld[i].x, 15.0f) << i;
}

}  // namespace
