// The contact response: friction of a fallen bike sliding on its hull, and
// the contacts between two bikes (which pairs touch, how far they are
// pushed apart, what the play components hear).
#include <gtest/gtest.h>

#include <cmath>

#include "gamelib/vehicles/tests/RaceRig.h"

namespace {

using ORV::GVector3;
using Physics::Vehicle;
using racerig::Race;

// A fallen bike sliding at 10 m/s while pressed into the ground at one
// hull contact on material position `material`.
float SlideFrictionImpulse(Race& race, int material, bool wet, float sink, float& normalImpulse) {
  // Returns the forward momentum lost to friction, and hands back through normalImpulse the
  // impulse along the ground normal that the friction is measured against. The bike is placed anew
  // on each call, so cases do not build on each other.
  CKD_PhysicsComponent& b = race.Bike(0);
  race.Place(0, 0.0f, 50.0f);
  b.SetSkidState(Vehicle::kSkidCrashed);
  b.m_State.m_nCrashSteps = 100;
  b.m_bWet = wet;
  // Momentum is the value set here; UpdateVelocities derives the velocity from it, and it has to
  // run before the speed and the static impulse are taken.
  b.m_Body.m_vMomentum = GVector3(0.0f, -sink, 10.0f) * b.m_Body.m_fMass;
  b.m_Body.m_vAngularMomentum = GVector3(0.0f, 0.0f, 0.0f);
  b.m_Body.UpdateVelocities();
  b.m_State.m_fSpeed = b.m_Body.m_vVelocity.Length();
  // The contact lies half a metre straight below the centre of mass. The lever is parallel to the
  // normal, so the normal impulse does not turn the bike.
  const GVector3 lever(0.0f, -0.5f, 0.0f);
  // With the count back at zero, the contact added next is the only one that gets an impulse.
  b.m_iNumOfColliData = 0;
  b.GetFreeColliData(1, b.m_Body.m_vPosition + lever, GVector3(0.0f, 1.0f, 0.0f), lever, material, 4, 0.01f);
  // Has to be taken before ApplyContactImpulses changes the momentum it depends on.
  normalImpulse = b.m_Body.GetStaticImpulse(lever, GVector3(0.0f, 1.0f, 0.0f));
  const float before = b.m_Body.m_vMomentum.z;
  EXPECT_TRUE(race.obstacles.ApplyContactImpulses(b));
  // The bike slides along +z and the normal points along y, so the loss in z is friction alone,
  // and positive when it brakes.
  return before - b.m_Body.m_vMomentum.z;
}

TEST(ContactResponse, FallenBikeSlidesWithTheFrictionOfItsTerrain) {
  Race race(racerig::Straight(), 1);
  // The four coefficients all differ, so picking the wrong one shows up in the impulse.
  Physics::FallParams& f = race.Bike(0).m_pParameterSet->m_Fall;
  f.fDynamicFrictionCoeffTrack = 0.1f;
  f.fDynamicFrictionCoeffGrass = 0.8f;
  f.fDynamicFrictionCoeffGrassWet = 0.3f;
  f.fDynamicFrictionCoeffDefault = 0.5f;
  // The cap is per unit of mass: one call may take at most 1.47 m/s off the bike, however hard it
  // is pressed down.
  f.fMaxFrictionLenDivMass = 1.47f;
  const float mass = race.Bike(0).m_Body.m_fMass;
  struct Case {
    const char* name;
    int material;
    bool wet;
    float sink;  // m/s into the ground
    float coefficient;  // 0: capped
  };
  // Materials 1, 12 and 19 count as grass, 17 as track, and 2 falls to the default. Stopping a
  // sink of 0.5 m/s takes about 0.5 x mass, so dry grass gives 0.8 x 0.5 = 0.4 x mass, below the
  // cap of 1.47 x mass. At 30 m/s it would be about 24 x mass, and the cap decides.
  const Case cases[] = {
      {"grass", 1, false, 0.5f, 0.8f},      {"grass, wet", 12, true, 0.5f, 0.3f},
      {"track", 17, false, 0.5f, 0.1f},     {"other", 2, false, 0.5f, 0.5f},
      {"grass, hard landing", 19, false, 30.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float m = 0.0f;
    const float friction = SlideFrictionImpulse(race, c.material, c.wet, c.sink, m);
    ASSERT_GT(m, 0.0f);
    if (c.coefficient > 0.0f) {
      // Checks the case itself: above the cap, the friction would no longer show which coefficient
      // was used.
      ASSERT_LT(c.coefficient * m, 1.47f * mass);
      EXPECT_NEAR(friction, c.coefficient * m, 1e-3f * m);
    } else {
      ASSERT_GT(0.8f * m, 1.47f * mass);
      EXPECT_NEAR(friction, 1.47f * mass, 1e-3f);
    }
  }
}

TEST(ContactResponse, HullContactsReachThePlayComponent) {
  Race race(racerig::Straight(), 1);
  SKD_DamageSettings damage;
  damage.SetDefaults();
  damage.Convert();
  SKD_Thresholds thresholds;
  race.Vehicle(0).Judge(&damage, &thresholds);
  float m = 0.0f;
  // Called for its side effect, the contact that reaches the play component; the friction it
  // returns is not needed, only the normal impulse in m.
  SlideFrictionImpulse(race, 1, false, 0.5f, m);
  const CKD_PlayComponent& p = race.Vehicle(0).play;
  EXPECT_EQ(p.m_bGroundLatch, 1);
  EXPECT_EQ(p.m_oGroundContact.m_iKind, 1);
  EXPECT_EQ(p.m_oGroundContact.m_iTerrain, 1);
  // The hit strength is the impulse along the normal, without the friction.
  EXPECT_FLOAT_EQ(p.m_fHitImpulse, m);
  // 255 means that no other bike was involved; contacts between bikes put the other's index here,
  // as the in-line test below shows.
  EXPECT_EQ(p.m_cHitOther, 255);
  EXPECT_TRUE(p.m_cHitFlags & CKD_PlayComponent::kHitScene);
}

class BikeContacts : public ::testing::Test {
 protected:
  BikeContacts() : race(racerig::Straight(), 2) {
    damage.SetDefaults();
    damage.Convert();
    for (int i = 0; i < 2; ++i) race.Vehicle(i).Judge(&damage, &thresholds);
  }
  // Places the bikes, b at (dx, dz) from a, a moving forward at speed.
  void Set(float dx, float dz, float speedA, float speedB) {
    race.Place(0, 0.0f, 50.0f);
    race.Place(1, dx, 50.0f + dz);
    const float speeds[2] = {speedA, speedB};
    for (int i = 0; i < 2; ++i) {
      CKD_PhysicsComponent& b = race.Bike(i);
      // Place does not give the speeds wanted here, so the momentum is written over it. The
      // reference point, collision points and bounding box are then rebuilt from the new state,
      // since the pair test would otherwise work on stale shapes.
      b.m_Body.m_vMomentum = GVector3(0.0f, 0.0f, speeds[i]) * b.m_Body.m_fMass;
      b.m_Body.UpdateVelocities();
      b.m_State.m_fSpeed = speeds[i];
      b.UpdateReferencePoint();
      b.UpdateColliPoints();
      b.UpdateBoundingBox();
    }
  }
  void Collide() {
    // Both bikes are marked as due. The single call for bike 0 handles the pair and moves both
    // bikes, so bike 1 needs no call of its own.
    const uint8_t due[2] = {1, 1};
    race.obstacles.BikeBikeCollision(0, due);
  }
  Race race;
  SKD_DamageSettings damage;
  SKD_Thresholds thresholds;
};

TEST_F(BikeContacts, SideBySideAreBoxTestedAndPushedApart) {
  CKD_PhysicsComponent &a = race.Bike(0), &b = race.Bike(1);
  // At 0.7 of the summed half widths the hulls overlap by the other 0.3. With half widths of 0.3 m
  // each, the centres would be 0.42 m apart and the overlap 0.18 m.
  const float offset = 0.7f * (a.m_fHullHalfWidth + b.m_fHullHalfWidth);
  Set(offset, 0.0f, 20.0f, 20.0f);
  const GVector3 pa = a.m_Body.m_vPosition, pb = b.m_Body.m_vPosition;
  Collide();
  // a stands at x = 0 and b on its +x side, so being pushed apart moves a towards -x and b towards
  // +x.
  EXPECT_LT(a.m_Body.m_vPosition.x, pa.x);
  EXPECT_GT(b.m_Body.m_vPosition.x, pb.x);
  // One call moves a bike by at most 0.03 m; the small extra is for float rounding.
  EXPECT_LE((a.m_Body.m_vPosition - pa).Length(), 0.03f + 1e-5f);
  // Far enough apart, nothing.
  Set(a.m_fHullRadius + b.m_fHullRadius + 0.1f, 0.0f, 20.0f, 20.0f);
  // The centres are now 0.1 m further apart than both hull radii together, so the position must
  // stay exactly equal, not just close.
  const GVector3 qa = a.m_Body.m_vPosition;
  Collide();
  EXPECT_EQ(a.m_Body.m_vPosition, qa);
}

TEST_F(BikeContacts, InLinePushIsCappedAndTheFasterBikeIsSlowed) {
  CKD_PhysicsComponent &a = race.Bike(0), &b = race.Bike(1);
  Set(0.0f, 0.3f, 20.0f, 10.0f);  // a runs into b from behind, deeply
  const GVector3 pa = a.m_Body.m_vPosition, pb = b.m_Body.m_vPosition;
  Collide();
  // Centres only 0.3 m apart in line overlap by far more than 0.03 m, so here the push reaches its
  // limit for both bikes instead of staying below it.
  EXPECT_NEAR((a.m_Body.m_vPosition - pa).Length(), 0.03f, 1e-4f);
  EXPECT_NEAR((b.m_Body.m_vPosition - pb).Length(), 0.03f, 1e-4f);
  EXPECT_LT(a.m_Body.m_vPosition.z, pa.z);
  EXPECT_GT(b.m_Body.m_vPosition.z, pb.z);
  // The contact passes speed from the faster bike to the slower one: a drops below 20 and b rises
  // above 10.
  EXPECT_LT(a.m_Body.m_vVelocity.z, 20.0f);
  EXPECT_GT(b.m_Body.m_vVelocity.z, 10.0f);
  EXPECT_EQ(race.Vehicle(0).touches, 1);
  EXPECT_EQ(race.Vehicle(0).play.m_cHitOther, 1);
  EXPECT_EQ(race.Vehicle(1).play.m_cHitOther, 0);
  EXPECT_EQ(race.Vehicle(0).play.m_aBikeHits[1].m_iCode, 21);
}

TEST_F(BikeContacts, PairsThatNeverTouch) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, so each case can carry its
    // own change to the pair.
    void (*set)(CKD_PhysicsComponent& a, CKD_PhysicsComponent& b);
  };
  const Case cases[] = {
      {"a's recovery window runs", [](CKD_PhysicsComponent& a, CKD_PhysicsComponent&) { a.StartGhostWindow(); }},
      {"b's recovery window runs", [](CKD_PhysicsComponent&, CKD_PhysicsComponent& b) { b.StartGhostWindow(); }},
      {"a is a ghost", [](CKD_PhysicsComponent& a, CKD_PhysicsComponent&) { a.m_wFlags |= Vehicle::kNotRacing3; }},
      {"b is a ghost", [](CKD_PhysicsComponent&, CKD_PhysicsComponent& b) { b.m_wFlags |= Vehicle::kNotRacing3; }},
      {"two AI, one fallen",
       [](CKD_PhysicsComponent& a, CKD_PhysicsComponent& b) {
         a.m_wFlags = b.m_wFlags = Vehicle::kAI;
         b.SetSkidState(Vehicle::kSkidCrashed);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same placing as in the in-line test, where the pair does touch. If nothing happens here,
    // the cause is the change that the case makes.
    Set(0.0f, 0.3f, 20.0f, 10.0f);
    CKD_PhysicsComponent &a = race.Bike(0), &b = race.Bike(1);
    // Resets the flags before each case, or a ghost flag from one case would hide the effect of
    // the next.
    a.m_wFlags = b.m_wFlags = Vehicle::kHuman;
    c.set(a, b);
    race.Vehicle(0).touches = 0;
    const GVector3 pa = a.m_Body.m_vPosition;
    Collide();
    EXPECT_EQ(a.m_Body.m_vPosition, pa);
    EXPECT_EQ(race.Vehicle(0).touches, 0);
    // The flags are set anew each round, but the recovery window and the fallen state would carry
    // over, so they are undone here.
    a.m_State.m_iGhostSteps = b.m_State.m_iGhostSteps = 0;
    a.SetSkidState(Vehicle::kSkidNone);
    b.SetSkidState(Vehicle::kSkidNone);
  }
}

TEST_F(BikeContacts, TheRaceChainWalkStopsAtABikeBehind) {
  // b is 0.3 m ahead of a: touching in either order of the chain, but a
  // chain that lists b behind a never reaches the pair.
  struct Case {
    float dz;
    int touches;
  };
  // With dz = -0.3, b is at z = 49.7 and a at 50. The bodies overlap as much as with +0.3, but the
  // walk from a meets a bike behind it and stops, so no touch is counted.
  for (const Case& c : {Case{0.3f, 1}, Case{-0.3f, 0}}) {
    SCOPED_TRACE(c.dz);
    Set(0.0f, c.dz, 20.0f, 10.0f);
    race.Vehicle(0).touches = 0;
    race.Vehicle(0).play.m_pNextInChain = &race.Vehicle(1).play;
    race.Vehicle(1).play.m_pNextInChain = &race.Vehicle(0).play;  // a loop ends too
    Collide();
    EXPECT_EQ(race.Vehicle(0).touches, c.touches);
  }
}

TEST(BoxOverlap, PointToRectangleIsNeverNegativeAndClamps) {
  GVector3 closest;
  // The rectangle lies in the plane x = 0 around the origin and reaches 1 along y and 1 along z.
  const GVector3 up(0.0f, 1.0f, 0.0f), fwd(0.0f, 0.0f, 1.0f), c(0.0f, 0.0f, 0.0f);
  struct Case {
    GVector3 p;
    float d2;
    GVector3 closest;
  };
  const Case cases[] = {
      {GVector3(0.0f, 0.2f, 0.5f), 0.0f, GVector3(0.0f, 0.2f, 0.5f)},
      {GVector3(0.3f, 0.0f, 0.0f), 0.09f, GVector3(0.0f, 0.0f, 0.0f)},
      {GVector3(0.0f, 2.0f, 3.0f), 1.0f + 4.0f, GVector3(0.0f, 1.0f, 1.0f)},
  };
  for (const Case& k : cases) {
    // The result is the squared distance. The point (0, 2, 3) is clamped to (0, 1, 1), leaving 1
    // and 2 over, so 1 + 4 = 5. The point 0.3 off the plane gives 0.09, and a point on the
    // rectangle gives 0.
    EXPECT_NEAR(CKD_ObstacleManager::PointToRectangle(k.p, closest, 1.0f, 1.0f, c, up, fwd), k.d2, 1e-5f);
    EXPECT_EQ(closest, k.closest);
  }
}

}  // namespace
