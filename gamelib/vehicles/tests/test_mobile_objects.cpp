// Mobile track objects: shapes from their model boxes, the list with the
// awake objects first, sleep and wake, capped impulses, the ground under
// them, contacts between objects and the knocks from bikes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gamelib/vehicles/mobobj/CKD_MobObjCone.h"
#include "gamelib/vehicles/mobobj/CKD_MobObjDist.h"
#include "gamelib/vehicles/mobobj/CKD_MobObjMngr.h"
#include "gamelib/vehicles/tests/MobObjRig.h"
#include "gamelib/vehicles/tests/RaceRig.h"
#include "libs/physics/PhysicsReport.h"
#include "libs/physics/tests/CountingAllocator.h"

namespace {

using ORV::GMatrix;
using ORV::GQuaternion;
using ORV::GVector3;
using racerig::Race;

constexpr float kSubstep = Race::kStep * 0.5f;
const GVector3 kUnit(1.0f, 1.0f, 1.0f);
const GQuaternion kUpright(0.0f, 0.0f, 0.0f, 1.0f);

void ExpectNear(const GVector3& got, const GVector3& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// A cone of the usual model box (0.4 wide, 0.5 high, origin at its base).
CKD_MobObj* AddCone(CKD_MobObjMngr& m, const GVector3& at, const GQuaternion& q = kUpright) {
  CKD_MobObj* o = m.AllocMobObj(CKD_MobObj::kCone);
  o->Setup(nullptr, kUnit, q, GVector3(0, 0, 0), at, GVector3(-0.2f, 0.0f, -0.2f), GVector3(0.2f, 0.5f, 0.2f));
  return o;
}

// A box 0.5 on each side standing on its model origin.
CKD_MobObj* AddBox(CKD_MobObjMngr& m, const GVector3& at, const GQuaternion& q = kUpright) {
  CKD_MobObj* o = m.AllocMobObj(CKD_MobObj::kBox);
  o->Setup(nullptr, kUnit, q, GVector3(0, 0, 0), at, GVector3(-0.25f, 0.0f, -0.25f), GVector3(0.25f, 0.5f, 0.25f));
  return o;
}

// The vehicle manager's sub-step of the objects, bikes left out.
void StepObjects(CKD_MobObjMngr& m) {
  m.Simulate(kSubstep, kSubstep, true);
  m.UpdateGroundContacts();
  m.ResolveObjectContacts(1.0f / kSubstep, 1.0f);
}

int CountAwake(const CKD_MobObjMngr& m) {
  int n = 0;
  for (CKD_MobObj* o = m.First(); o; o = CKD_MobObjMngr::Next(o)) n += o->IsAwake() ? 1 : 0;
  return n;
}

// The awake objects come before every sleeping one.
bool AwakeFirst(const CKD_MobObjMngr& m) {
  bool sleeping = false;
  for (CKD_MobObj* o = m.First(); o; o = CKD_MobObjMngr::Next(o)) {
    if (o->IsAwake() && sleeping) return false;
    sleeping = sleeping || !o->IsAwake();
  }
  return true;
}

TEST(MobileObjects, ShapesFollowTheirModelBoxes) {
  CKD_MobObjMngr m;
  const GVector3 at(3.0f, 1.0f, -2.0f);
  CKD_MobObj* cone = AddCone(m, at);
  // Half base 0.2, height 0.5, centre of mass 0.15 above the model origin.
  ExpectNear(cone->m_Body.m_vPosition, at + GVector3(0.0f, 0.15f, 0.0f));
  ExpectNear(cone->m_aBodyPoints[0], GVector3(0.2f, -0.15f, -0.2f));
  ExpectNear(cone->m_aBodyPoints[2], GVector3(-0.2f, -0.15f, 0.2f));
  ExpectNear(cone->m_aBodyPoints[4], GVector3(0.0f, 0.35f, 0.0f));
  EXPECT_EQ(cone->m_iNumVerts, 5);
  EXPECT_NEAR(cone->m_fRadius2, 0.35f * 0.35f, 1e-6f);
  EXPECT_FLOAT_EQ(cone->m_Body.m_fMass, 4.0f);

  CKD_MobObj* box = AddBox(m, at);
  EXPECT_EQ(box->m_iNumVerts, 8);
  ExpectNear(box->m_Body.m_vPosition, at + GVector3(0.0f, 0.25f, 0.0f));
  ExpectNear(box->m_aBodyPoints[6], GVector3(-0.25f, 0.25f, 0.25f));
  EXPECT_NEAR(box->m_fRadius2, 3.0f * 0.0625f, 1e-6f);

  // Whatever the orientation and scale, the model matrix puts the model
  // back where the scene had it, its axes scaled.
  const GQuaternion tilted = GQuaternion(GVector3(1.0f, 0.0f, 1.0f).Normalized(), 0.7f, ORV::EulerRadFlag);
  const GVector3 scale(2.0f, 0.5f, 1.5f);
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind);
    CKD_MobObj* o = m.AllocMobObj(kind);
    ASSERT_EQ(o->Setup(nullptr, scale, tilted, GVector3(0, 0, 0), at, GVector3(-0.3f, 0.1f, -0.2f),
                       GVector3(0.3f, 0.9f, 0.4f)),
              1);
    GMatrix mm;
    o->GetModelMatrix(mm);
    ExpectNear(mm.GetTranslation(), at);
    ExpectNear(mm.GetXAxis(), o->m_Body.XAxis() * 2.0f);
    ExpectNear(mm.GetYAxis(), o->m_Body.YAxis() * 0.5f);
    EXPECT_EQ(mm.m[3][3], 1.0f);
    EXPECT_EQ(o->m_bPoseReset, 1);
  }
}

TEST(MobileObjects, EmptyModelBoxesGiveFiniteBodies) {
  CKD_MobObjMngr m;
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  const GQuaternion broken(0.0f, 0.0f, 0.0f, 0.0f);
  for (int kind = 0; kind < 2; ++kind) {
    CKD_MobObj* o = m.AllocMobObj(kind);
    o->Setup(nullptr, kUnit, broken, zero, zero, zero, zero);
    const GVector3& inertia = o->m_Body.m_vInvInertia;
    EXPECT_TRUE(std::isfinite(inertia.x) && std::isfinite(inertia.y) && std::isfinite(inertia.z)) << kind;
    EXPECT_TRUE(std::isfinite(o->m_Body.m_vPosition.y));
    ExpectNear(o->m_Body.YAxis(), GVector3(0.0f, 1.0f, 0.0f));
  }
}

TEST(MobileObjects, AllocationPrepareAndTheAwakeFirstOrder) {
  CKD_MobObjMngr m;
  EXPECT_FALSE(m.Prepare());
  EXPECT_EQ(m.m_bEnabled, 0);
  const unsigned reports = Physics::GetReportCount();
  EXPECT_EQ(m.AllocMobObj(2), nullptr);
  EXPECT_EQ(m.AllocMobObj(-1), nullptr);
  EXPECT_EQ(Physics::GetReportCount(), reports + 2);
  EXPECT_STREQ(Physics::GetLastReport(), "tipo di oggetto mobile non supportato");

  CKD_MobObj* a = AddBox(m, GVector3(0, 0, 0));   // radius sqrt(0.1875)
  CKD_MobObj* b = AddCone(m, GVector3(5, 0, 0));  // radius 0.35
  CKD_MobObj* c = AddBox(m, GVector3(9, 0, 0));
  ASSERT_EQ(m.GetCount(), 3);
  ASSERT_TRUE(m.Prepare());
  EXPECT_EQ(m.m_bEnabled, 1);
  // New objects go to the front: the table follows the list.
  EXPECT_EQ(m.m_apObjects[0], c);
  EXPECT_EQ(m.m_apObjects[1], b);
  EXPECT_EQ(m.m_apObjects[2], a);
  EXPECT_EQ(m.m_aiDelay[2], 0);
  EXPECT_FLOAT_EQ(m.m_fMaxRadius, c->m_fRadius);
  EXPECT_FLOAT_EQ(m.m_fMaxRadius2, c->m_fRadius2);
  EXPECT_NEAR(a->m_fSpinLimit2, 2.4f * 2.4f, 1e-5f);

  // Falling asleep moves to the back, waking to the front; writes within
  // one state keep the place.
  c->SetActive(0);
  EXPECT_EQ(m.GetLast(), c);
  a->SetActive(0);
  EXPECT_EQ(m.GetLast(), a);
  EXPECT_EQ(m.First(), b);
  b->SetActive(7);
  EXPECT_EQ(m.First(), b);
  EXPECT_EQ(b->m_iActive, 7);
  c->SetActive(3);
  EXPECT_EQ(m.First(), c);
  EXPECT_TRUE(AwakeFirst(m));
}

TEST(MobileObjects, ImpulsesAreCappedAndNeverPull) {
  CKD_MobObjMngr m;
  CKD_MobObj* o = AddCone(m, GVector3(0, 0, 0));
  const GVector3 up(0.0f, 1.0f, 0.0f), centre(0.0f, 0.0f, 0.0f);
  struct Case {
    float j, momentum;
    bool applied;
  };
  const Case cases[] = {{80.0f, 50.0f, true}, {50.0f, 50.0f, true}, {12.5f, 12.5f, true},
                        {0.0f, 0.0f, false},  {-5.0f, 0.0f, false}, {NAN, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.j);
    o->Reset();
    EXPECT_EQ(o->ApplyImpulseCapped(c.j, up, centre), c.applied);
    EXPECT_FLOAT_EQ(o->m_Body.m_vMomentum.y, c.momentum);
  }
  o->Reset();
  EXPECT_TRUE(o->ApplyImpulse(80.0f, up, centre));
  EXPECT_FLOAT_EQ(o->m_Body.m_vMomentum.y, 80.0f);
}

TEST(MobileObjects, RestingOnThreeVerticesSleepsAtOnceOnTwoCountsDown) {
  CKD_MobObjMngr m;
  CKD_MobObj* o = AddBox(m, GVector3(0, 0, 0));
  ASSERT_TRUE(m.Prepare());
  struct Case {
    int contacts;
    int32_t after;
  };
  const Case cases[] = {{4, 0}, {3, 0}, {2, 9}, {0, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contacts);
    o->Reset();
    o->SetActive(10);
    o->m_iNumContacts = c.contacts;
    o->m_fClearance = 0.0f;
    m.Simulate(kSubstep, kSubstep, true);
    EXPECT_EQ(o->m_iActive, c.after);
  }
  // Without settling the counter stays; hanging high above the ground wakes
  // it for fifteen seconds of steps.
  o->Reset();
  o->SetActive(10);
  o->m_iNumContacts = 2;
  m.Simulate(kSubstep, kSubstep, false);
  EXPECT_EQ(o->m_iActive, 10);
  o->m_fClearance = 3.0f;
  m.Simulate(kSubstep, kSubstep, true);
  EXPECT_EQ(o->m_iActive, static_cast<int32_t>(15.0f / kSubstep));
}

TEST(MobileObjects, CoincidentObjectsLiftTheFirst) {
  CKD_MobObjMngr m;
  CKD_MobObj* b = AddCone(m, GVector3(0, 0, 0));
  CKD_MobObj* a = AddCone(m, GVector3(0, 0, 0));
  ASSERT_TRUE(m.Prepare());
  a->SetActive(0);
  b->SetActive(0);
  b->SetActive(1);  // b awake in front, a asleep behind
  ASSERT_EQ(m.First(), b);
  const float y = b->m_Body.m_vPosition.y;
  m.ResolveObjectContacts(1.0f / kSubstep, 1.0f);
  EXPECT_NEAR(b->m_Body.m_vPosition.y, y + 1.8f * b->m_fRadius, 1e-5f);
  EXPECT_NEAR(a->m_Body.m_vPosition.y, y, 1e-6f);
  EXPECT_EQ(b->m_iActive, static_cast<int32_t>(15.0f / kSubstep));
}

TEST(MobileObjects, TouchingObjectsPartAndWakeSleepingPairsDoNot) {
  CKD_MobObjMngr m;
  CKD_MobObj* b = AddCone(m, GVector3(0.3f, 0, 0));
  CKD_MobObj* a = AddCone(m, GVector3(0, 0, 0));
  ASSERT_TRUE(m.Prepare());
  // Both asleep: nothing happens.
  a->SetActive(0);
  b->SetActive(0);
  m.ResolveObjectContacts(1.0f / kSubstep, 1.0f);
  EXPECT_FLOAT_EQ(a->m_Body.m_vPosition.x, 0.0f);
  // a slides into the sleeping b: b wakes and takes the motion, they part.
  a->SetActive(5);
  a->m_Body.ApplyImpulse(GVector3(8.0f, 0.0f, 0.0f), GVector3(0, 0, 0));
  m.ResolveObjectContacts(1.0f / kSubstep, 1.0f);
  EXPECT_TRUE(b->IsAwake());
  EXPECT_GT(b->m_Body.m_vVelocity.x, 0.0f);
  EXPECT_LT(a->m_Body.m_vVelocity.x, 2.0f);
  EXPECT_LT(a->m_Body.m_vPosition.x, 0.0f);
  EXPECT_GT(b->m_Body.m_vPosition.x, 0.3f);
  EXPECT_TRUE(AwakeFirst(m));
}

TEST(MobileObjects, SegmentsCrossInTheGroundPlane) {
  struct Case {
    GVector3 p0, p1, q0, q1;
    int result;
    float t;
  };
  const Case cases[] = {
      {{0, 0, 0}, {2, 0, 0}, {1, 0, -1}, {1, 0, 1}, 1, 0.5f},       // along x
      {{0, 0, 0}, {0, 0, 4}, {-1, 0, 1}, {1, 0, 1}, 1, 0.25f},      // along z
      {{0, 0, 0}, {1, 0, 0}, {3, 0, -1}, {3, 0, 1}, 0, 3.0f},       // lines cross past p1
      {{0, 5, 0}, {0, 7, 0}, {1, 0, -1}, {1, 0, 1}, -1, 0.0f},      // p is a point in x/z
      {{0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {2, 0, 1}, -2, 0.0f},       // parallel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    GVector3 point(9, 9, 9);
    float params[2] = {-7.0f, -7.0f};
    EXPECT_EQ(CKD_MobObj::SegmentIntersect2D(c.p0, c.p1, c.q0, c.q1, point, params), c.result);
    if (c.result >= 0) {
      EXPECT_NEAR(params[0], c.t, 1e-5f);
      ExpectNear(point, c.p0 + (c.p1 - c.p0) * c.t);
    }
  }
}

// Two flat islands of ground with a gap between them: z 0..4 and 10..14.
adjbuild::Mesh TwoIslands() {
  adjbuild::Mesh m = adjbuild::MakeFlatGrid(4, 4, 1.0f, -2.0f, 0.0f);
  const adjbuild::Mesh far = adjbuild::MakeFlatGrid(4, 4, 1.0f, -2.0f, 10.0f);
  const int base = static_cast<int>(m.vertices.size());
  m.vertices.insert(m.vertices.end(), far.vertices.begin(), far.vertices.end());
  for (adjbuild::Face f : far.faces) {
    for (int& v : f.v) v += base;
    m.faces.push_back(f);
  }
  return m;
}

TEST(MobileObjects, GroundIsFoundFromTheLastObjectOrFromAbove) {
  Race race(TwoIslands(), 1);
  ASSERT_NE(race.map, nullptr);
  CKD_MobObjMngr m;
  // A scene object with a broken position is never placed either.
  CKD_MobObj* broken = AddBox(m, GVector3(NAN, 0.0f, 1.0f));
  CKD_MobObj* off = AddCone(m, GVector3(0.0f, 0.0f, 7.0f));    // over the gap
  CKD_MobObj* far = AddCone(m, GVector3(0.5f, 0.0f, 12.0f));   // across the gap
  CKD_MobObj* near2 = AddCone(m, GVector3(1.0f, 0.0f, 2.0f));
  CKD_MobObj* near1 = AddBox(m, GVector3(-1.0f, 0.0f, 1.0f));  // first in the list
  ASSERT_TRUE(m.Prepare());
  m.ResetAll(&race.collisions, race.handle);
  for (CKD_MobObj* o : {near1, near2, far}) {
    EXPECT_TRUE(o->IsPlaced());
    EXPECT_TRUE(o->IsAwake());
    const SKD_AdjTracking& t = o->m_aTracking[0];
    ASSERT_GE(t.m_iCurrentTriIndex, 0);
    EXPECT_TRUE(race.map->GetTriangle(t.m_iCurrentTriIndex)
                    .IsInside(o->m_Body.m_vPosition.x, o->m_Body.m_vPosition.z));
    for (int i = 1; i < o->m_iNumVerts; ++i) {
      EXPECT_EQ(o->m_aTracking[i].m_iCurrentTriIndex, t.m_iCurrentTriIndex);
      EXPECT_EQ(o->m_aContacts[i].m_pTracking, &o->m_aTracking[i]);
    }
  }
  // Nothing under it: asleep at the back, out of the ground pass, and a
  // knock does not wake it.
  EXPECT_FALSE(off->IsPlaced());
  EXPECT_EQ(off->m_iActive, 0);
  EXPECT_FALSE(broken->IsPlaced());
  EXPECT_FALSE(broken->IsAwake());
  EXPECT_TRUE(AwakeFirst(m));
  off->SetActive(100);
  EXPECT_FALSE(off->IsAwake());
  const float y = off->m_Body.m_vPosition.y;
  for (int i = 0; i < 10; ++i) StepObjects(m);
  EXPECT_EQ(off->m_Body.m_vPosition.y, y);
}

// Steps the objects until all sleep; false when that takes longer than the
// given simulated time.
bool SettleWithin(CKD_MobObjMngr& m, float seconds) {
  for (float t = 0.0f; t < seconds; t += kSubstep) {
    StepObjects(m);
    if (CountAwake(m) == 0) return true;
  }
  return false;
}

TEST(MobileObjects, DroppedObjectsComeToRestOnTheGroundAndSleep) {
  Race race(adjbuild::MakeFlatGrid(8, 8, 1.0f, -4.0f, -4.0f, 0.5f), 1);
  CKD_MobObjMngr m;
  CKD_MobObj* cone = AddCone(m, GVector3(-2.0f, 0.8f, 0.0f));
  CKD_MobObj* box = AddBox(m, GVector3(2.0f, 0.6f, 0.0f));
  const GQuaternion tipped(GVector3(0.0f, 0.0f, 1.0f), 1.5707964f, ORV::EulerRadFlag);
  CKD_MobObj* side = AddBox(m, GVector3(0.0f, 0.7f, 2.0f), tipped);
  ASSERT_TRUE(m.Prepare());
  m.ResetAll(&race.collisions, race.handle);
  // A reset object counts down from one step: these are woken as a knock
  // would wake them.
  for (CKD_MobObj* o : {cone, box, side}) o->SetActive(static_cast<int32_t>(15.0f / kSubstep));
  ASSERT_TRUE(SettleWithin(m, 5.0f));
  // Resting on the ground at 0.5: base vertices at the ground, upright.
  EXPECT_NEAR(cone->m_Body.m_vPosition.y, 0.5f + 0.15f, 0.03f);
  EXPECT_GT(cone->m_Body.YAxis().y, 0.99f);
  EXPECT_NEAR(box->m_Body.m_vPosition.y, 0.75f, 0.03f);
  EXPECT_NEAR(side->m_Body.m_vPosition.y, 0.75f, 0.03f);
  EXPECT_LT(side->m_Body.YAxis().y, 0.2f);
  for (CKD_MobObj* o : {cone, box, side}) {
    EXPECT_GE(o->m_iNumContacts, 3);
    EXPECT_LT(o->m_Body.m_vVelocity.Length(), 0.1f);
  }
  // Asleep they cost nothing: further steps change nothing.
  const GVector3 p = box->m_Body.m_vPosition;
  for (int i = 0; i < 30; ++i) StepObjects(m);
  EXPECT_EQ(box->m_Body.m_vPosition, p);
}

TEST(MobileObjects, TheMapBorderPushesAnObjectBackInside) {
  Race race(adjbuild::MakeFlatGrid(4, 4, 1.0f, 0.0f, 0.0f), 1);
  CKD_MobObjMngr m;
  CKD_MobObj* o = AddBox(m, GVector3(3.5f, 0.0f, 2.0f));
  ASSERT_TRUE(m.Prepare());
  m.ResetAll(&race.collisions, race.handle);
  // Slide it hard towards the border at x = 4.
  o->SetActive(static_cast<int32_t>(15.0f / kSubstep));
  o->m_Body.ApplyImpulse(GVector3(40.0f, 0.0f, 0.0f), GVector3(0, 0, 0));
  bool metBorder = false;
  for (int i = 0; i < 120; ++i) {
    StepObjects(m);
    EXPECT_LT(o->m_Body.m_vPosition.x, 4.0f) << i;
    for (int v = 0; v < o->m_iNumVerts; ++v) metBorder = metBorder || (o->m_aTracking[v].m_uFlags & 1u);
  }
  EXPECT_TRUE(metBorder);
  EXPECT_GT(o->m_Body.m_vPosition.x, 3.0f);
}

// A race vehicle that keeps the impacts its sound component is asked for.
class SoundVehicle : public racerig::FakeVehicle {
 public:
  struct Sounds : IKD_CollisionSound {
    void QueueImpact(int kind, const GVector3& at, float strength) override {
      kinds.push_back(kind);
      points.push_back(at);
      strengths.push_back(strength);
    }
    std::vector<int> kinds;
    std::vector<GVector3> points;
    std::vector<float> strengths;
  } sounds;
  IKD_CollisionSound* GetCollisionSound() override { return &sounds; }
};

TEST(MobileObjects, PlayComponentQueuesAnImpactOnlyWithASoundComponent) {
  SoundVehicle v;
  v.play.SetOwner(&v, 0);
  v.play.PlayCollisionSound(GVector3(1, 2, 3), 7.5f, 1);
  ASSERT_EQ(v.sounds.kinds.size(), 1u);
  EXPECT_EQ(v.sounds.kinds[0], 20);
  EXPECT_EQ(v.sounds.points[0], GVector3(1, 2, 3));
  EXPECT_EQ(v.sounds.strengths[0], 7.5f);
  racerig::FakeVehicle silent;
  silent.play.SetOwner(&silent, 0);
  silent.play.PlayCollisionSound(GVector3(1, 2, 3), 7.5f, 1);  // nothing to call: no crash
  CKD_PlayComponent orphan;
  orphan.PlayCollisionSound(GVector3(1, 2, 3), 7.5f, 1);
}

TEST(MobileObjects, BoxesFeelAWheelCloserWhenStandingThanLying) {
  Race race(racerig::Straight(), 1);
  race.Place(0, 0.0f, 0.0f);
  CKD_PhysicsComponent& bike = race.Bike(0);
  // The wheel's probe point is put far from the bike's hull so that only
  // the wheel rule can answer.
  Physics::Wheel& w = bike.m_aWheels[Physics::Wheel::kFront];
  w.m_fRadius = 0.0f;
  const GVector3 probe(0.0f, 0.3f, 60.0f);
  w.m_vAnchor = probe;
  bike.m_Body.m_vVelocity = GVector3(0.0f, 0.0f, 10.0f);
  const GQuaternion tipped(GVector3(0.0f, 0.0f, 1.0f), 1.5707964f, ORV::EulerRadFlag);
  struct Case {
    bool lying;
    float share;  // of the squared radius
    bool hit;
  };
  const Case cases[] = {{false, 0.2f, true}, {false, 0.5f, false}, {true, 0.5f, true},
                        {true, 0.85f, true}, {true, 0.95f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lying << " " << c.share);
    CKD_MobObjMngr m;
    CKD_MobObj* box = AddBox(m, GVector3(0, 0, 0), c.lying ? tipped : kUpright);
    ASSERT_TRUE(m.Prepare());
    // Centre straight ahead of the probe point.
    box->m_vStartPos = probe + GVector3(0.0f, 0.0f, std::sqrt(c.share * box->m_fRadius2));
    box->Reset();
    box->SetActive(0);
    EXPECT_EQ(box->CheckCollWithCarAndApplyImpulse(bike, kSubstep, 1.0f), c.hit);
    EXPECT_EQ(box->IsAwake(), c.hit);
    if (c.hit) {
      EXPECT_GT(box->m_Body.m_vVelocity.z, 0.0f);
      EXPECT_GT(box->m_Body.m_vPosition.z, box->m_vStartPos.z);
      EXPECT_LE(box->m_Body.m_vMomentum.Length(), CKD_MobObj::kImpulseCap + 1e-3f);
    }
  }
}

TEST(MobileObjects, AnObjectUnderABikeIsPushedOutOfIt) {
  Race race(racerig::Straight(), 1);
  race.Place(0, 0.0f, 0.0f);
  CKD_PhysicsComponent& bike = race.Bike(0);
  const GVector3 centre = bike.m_Body.m_vPosition;
  struct Case {
    GVector3 offset;    // of the object from the bike's body, on the ground plane
    GVector3 velocity;  // of the object
    GVector3 moved;     // where the push takes it (radius r = 0.35 of the cone)
  };
  const Case cases[] = {
      {{0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.043f, 0.0f, 0.0f}},        // out along the line between them
      {{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.002f - 0.35f, 0.0f, 0.0f}},  // back along its own motion
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.35f}},         // ahead of the bike
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.velocity.x);
    CKD_MobObjMngr m;
    CKD_MobObj* cone = AddCone(m, GVector3(0, 0, 0));
    ASSERT_TRUE(m.Prepare());
    cone->m_vStartPos = centre + c.offset;
    cone->Reset();
    cone->m_Body.m_vMomentum = c.velocity * cone->m_Body.m_fMass;
    cone->m_Body.UpdateVelocities();
    cone->SetActive(0);
    const GVector3 start = cone->m_Body.m_vPosition;
    cone->PushOutOfVehicle(bike, c.offset.Length2(), kSubstep);
    ExpectNear(cone->m_Body.m_vPosition, start + c.moved, 2e-3f);
    EXPECT_TRUE(cone->IsAwake());
  }
}

TEST(MobileObjects, ObjectEdgesAgainstTheHullOutline) {
  // A square outline of side 2 round the origin, its edges in the hull's
  // order (each edge's left-hand normal facing out).
  racerig::FakeVehicle v;
  CKD_PhysicsComponent& bike = v.physics;
  const GVector3 corners[4] = {{1, 0, -1}, {-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}};
  for (int i = 0; i < 4; ++i) bike.m_avColliPointsWorld[i] = corners[i];
  bike.m_bHullValid = 1;
  bike.m_vRefOffset = GVector3(0, 0, 0);
  const int order[4] = {0, 1, 2, 3};
  const float r2 = std::sqrt(0.5f);
  struct Case {
    const char* what;
    GVector3 centre, a, b;
    float depth;
    GVector3 normal, point;
  };
  const Case cases[] = {
      {"one crossing of the front edge", {0, 0, 1.1f}, {0.2f, 0, 0.9f}, {0.2f, 0, 1.3f}, 0.1f, {0, 0, 1}, {0.2f, 0, 1}},
      {"across two opposite edges", {0, 0, 1.0f}, {1.5f, 0, 0.75f}, {-1.5f, 0, 0.75f}, 0.05f, {0, 0, 1}, {0, 0, 0.75f}},
      {"round a corner", {1.5f, 0, 1.5f}, {0.3f, 0, 1.5f}, {1.5f, 0, 0.3f}, 0.2f * r2, {r2, 0, r2}, {1, 0, 1}},
      {"clear of the outline", {0, 0, 2.0f}, {0.2f, 0, 1.8f}, {0.2f, 0, 2.2f}, 0.0f, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKD_MobObjMngr m;
    CKD_MobObj* o = AddBox(m, GVector3(0, 0, 0));
    o->m_Body.m_vPosition = c.centre;
    o->m_aWorldPoints[0] = c.a;
    o->m_aWorldPoints[1] = c.b;
    GVector3 point(9, 9, 9), normal(9, 9, 9);
    EXPECT_NEAR(o->EdgeHullContact(0, 1, bike, order, point, normal), c.depth, 1e-5f);
    if (c.depth > 0.0f) {
      ExpectNear(normal, c.normal);
      ExpectNear(point, c.point);
    }
  }
}

// The world hull points of the lower outline (the edge order of the hull).
float HullFront(CKD_PhysicsComponent& bike) {
  bike.UpdateColliPoints();
  int order[4], mask[4], plan[CKD_PhysicsComponent::kHullPoints];
  bike.SelectColliPoints(order, mask, plan);
  float front = -1e9f;
  for (int k : order) front = std::fmax(front, bike.m_avColliPointsWorld[k].z);
  return front;
}

TEST(MobileObjects, ABikeHullKnocksAConeAwayAndIsNotSlowed) {
  Race race(racerig::Straight(), 1);
  race.Place(0, 0.0f, 0.0f);
  CKD_PhysicsComponent& bike = race.Bike(0);
  // The bike's owner: a vehicle with a play and a sound component.
  SoundVehicle owner;
  owner.judged = true;
  owner.play.SetOwner(&owner, 0);
  bike.m_pOwner = &owner;
  bike.m_Body.m_vVelocity = GVector3(0.0f, 0.0f, 12.0f);
  bike.m_Body.m_vMomentum = bike.m_Body.m_vVelocity * bike.m_Body.m_fMass;
  const GVector3 momentum = bike.m_Body.m_vMomentum;
  const float front = HullFront(bike);
  const float ground = bike.m_vRefOffset.y;
  struct Case {
    float ahead;  // of the cone's centre past the hull's front
    bool hit;
  };
  const Case cases[] = {{0.1f, true}, {-0.1f, true}, {0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ahead);
    CKD_MobObjMngr m;
    CKD_MobObj* cone = AddCone(m, GVector3(bike.m_vRefOffset.x + 0.05f, ground, front + c.ahead));
    ASSERT_TRUE(m.Prepare());
    cone->SetActive(0);
    const float z = cone->m_Body.m_vPosition.z;
    EXPECT_EQ(cone->CheckCollWithCarAndApplyImpulse(bike, kSubstep, 1.0f), c.hit);
    if (!c.hit) continue;
    EXPECT_TRUE(cone->IsAwake());
    EXPECT_GT(cone->m_Body.m_vVelocity.z, 1.0f);
    EXPECT_GT(cone->m_Body.m_vPosition.z, z);
    EXPECT_LE(cone->m_Body.m_vMomentum.Length(), CKD_MobObj::kImpulseCap + 1e-3f);
    ASSERT_FALSE(owner.sounds.kinds.empty());
    EXPECT_EQ(owner.sounds.points.back(), cone->m_Body.m_vPosition);
    EXPECT_GT(owner.sounds.strengths.back(), 0.0f);
  }
  EXPECT_EQ(owner.sounds.kinds.size(), 2u);
  EXPECT_EQ(bike.m_Body.m_vMomentum, momentum);
  bike.m_pOwner = &race.Vehicle(0);
}

}  // namespace

namespace {

TEST(MobileObjects, ABikeRidesThroughARowOfConesUntouched) {
  Race with(racerig::Straight(), 1), without(racerig::Straight(), 1);
  CKD_MobObjMngr m;
  std::vector<CKD_MobObj*> cones;
  for (int i = 0; i < 5; ++i) cones.push_back(AddCone(m, GVector3(0.1f * static_cast<float>(i % 2), 0.0f,
                                                                  25.0f + 3.0f * static_cast<float>(i))));
  ASSERT_TRUE(m.Prepare());
  m.ResetAll(&with.collisions, with.handle);
  for (Race* r : {&with, &without}) {
    r->Place(0, 0.0f, 0.0f);
    r->integrations.assign(1, 0);
  }
  std::vector<int> hits(cones.size(), 0);
  const float steps = 6.0f / Race::kStep;
  for (int s = 0; s < static_cast<int>(steps); ++s) {
    for (Race* r : {&with, &without}) r->Bike(0).m_cThrottle = 100;
    for (int k = 0; k < 2; ++k) {
      with.Substep(k);
      without.Substep(k);
      racerig::StepMobileObjects(m, with, kSubstep, &hits);
    }
  }
  ASSERT_GT(with.Bike(0).m_vReferencePoint.z, 45.0f) << "the bike never reached the cones";
  // Every cone was struck, and knocked over or pushed on.
  for (int i = 0; i < m.m_iNumObjects; ++i) EXPECT_GT(hits[static_cast<size_t>(i)], 0) << i;
  for (CKD_MobObj* c : cones) {
    EXPECT_GT(c->m_Body.m_vPosition.z, c->m_vStartPos.z);
    const float moved = (c->m_Body.m_vPosition - c->m_vStartPos).Length();
    EXPECT_TRUE(moved > 0.5f || c->m_Body.YAxis().y < 0.9f) << c->m_vStartPos.z;
  }
  // They come to rest and sleep.
  ASSERT_TRUE(SettleWithin(m, 20.0f));
  for (CKD_MobObj* c : cones) EXPECT_LT(c->m_Body.m_vPosition.y, 1.0f);
  // The bike rode as if the cones were not there.
  SKD_PhysicsComponentState a, b;
  with.Bike(0).SaveState(a);
  without.Bike(0).SaveState(b);
  EXPECT_EQ(std::memcmp(a.m_aBytes, b.m_aBytes, sizeof a.m_aBytes), 0);
}

uint64_t HashObjects(const CKD_MobObjMngr& m, uint64_t h) {
  for (int i = 0; i < m.m_iNumObjects; ++i) {
    Physics::RigidBodyState state;
    m.m_apObjects[i]->m_Body.SaveState(state);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&state);
    for (size_t k = 0; k < sizeof state; ++k) h = (h ^ p[k]) * 1099511628211ull;
  }
  return h;
}

// Two bikes through a mixed row of cones and boxes: the same bits in every
// build (the optimised builds run this test against the values recorded
// here), and the objects' steps allocate nothing.
TEST(MobileObjects, KnockedObjectsMatchTheRecordedValues) {
  Race race(racerig::Straight(), 2);
  CKD_MobObjMngr m;
  for (int i = 0; i < 8; ++i) {
    const GVector3 at(-2.0f + 0.5f * static_cast<float>(i % 4), 0.0f, 20.0f + 2.5f * static_cast<float>(i));
    if (i % 3 == 2)
      AddBox(m, at);
    else
      AddCone(m, at);
  }
  ASSERT_TRUE(m.Prepare());
  m.ResetAll(&race.collisions, race.handle);
  race.Place(0, -1.5f, 0.0f);
  race.Place(1, 0.5f, 5.0f);
  race.integrations.assign(2, 0);
  ORV::IAllocator* saved = ORV::IAllocator::Instance();
  simtest::CountingAllocator counter(saved);
  uint64_t trace = 1469598103934665603ull;
  int32_t seed = 99;
  for (int step = 0; step < 480; ++step) {
    for (int i = 0; i < 2; ++i) {
      race.Bike(i).m_cThrottle = 100;
      race.Bike(i).m_cSteer = static_cast<int8_t>(static_cast<int>(Ran0(seed) * 20.0f) - 10);
    }
    for (int k = 0; k < 2; ++k) {
      race.Substep(k);
      ORV::IAllocator::Instance() = &counter;
      racerig::StepMobileObjects(m, race, kSubstep);
      ORV::IAllocator::Instance() = saved;
    }
    trace = HashObjects(m, trace);
  }
  EXPECT_EQ(counter.calls, 0);
  int moved = 0;
  for (int i = 0; i < m.m_iNumObjects; ++i)
    moved += (m.m_apObjects[i]->m_Body.m_vPosition - m.m_apObjects[i]->m_vStartPos).Length() > 0.3f ? 1 : 0;
  EXPECT_GE(moved, 4);
  // Recorded once; a change here means the objects' arithmetic changed.
  EXPECT_EQ(trace, 0xb70a0f966c98bcc2ull);
}

}  // namespace
