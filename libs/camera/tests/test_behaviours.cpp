// Camera behaviours: the anticipation's multiplier, the collision's border
// and ground rules against a fake probe, the target noise at a standstill,
// the vibration's distance rule and the zoom's near plane.
#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "libs/camera/CKD_BehavAnticipation.h"
#include "libs/camera/CKD_BehavCollision.h"
#include "libs/camera/CKD_BehavTargetNoise.h"
#include "libs/camera/CKD_BehavVibration.h"
#include "libs/camera/CKD_BehavZoom.h"
#include "libs/camera/CKD_DampedOscillator.h"
#include "libs/camera/CKD_HalfLifeFilter.h"

using namespace cameralib;
using namespace cameratest;
using ORV::GVector3;

// The bike's screen point starts at the middle of a 640 by 480 view, where one step raises the
// multiplier from 1.0 to 1.0175. At that pace the third step would pass 1.05, so the ten further
// calls must end on the cap. Moved off screen, ten calls bring it down to exactly 0, not merely
// back to its initial value.
TEST(Anticipation, GrowsAtTheCentreAndDecaysOffScreen) {
  CKD_BehavAnticipation::SKD_Params p;
  p.m_fMultInit = 1.0f;
  p.m_fMultMax = 1.05f;
  CKD_BehavAnticipation b;
  b.SetParams(&p);
  SKD_CameraData d;
  PlaceBike(d, {0, 0, 0}, 10);
  d.m_fViewportWidth = 640;
  d.m_fViewportHeight = 480;
  d.m_afBikeScreen[0] = 320;
  d.m_afBikeScreen[1] = 240;
  b.Reset(d);
  d.m_vTarget = GVector3(0, 0, 0);
  b.Apply(d);
  EXPECT_NEAR(b.GetMultiplier(), 1.0175f, 1e-5f);
  // The target started at the origin, so its z is the shift of one step, equal to the multiplier.
  // Later calls don't reset the target, and only the multiplier is checked after them.
  EXPECT_NEAR(d.m_vTarget.z, 1.0175f, 1e-5f);
  for (int i = 0; i < 10; ++i) b.Apply(d);
  EXPECT_FLOAT_EQ(b.GetMultiplier(), 1.05f);
  d.m_afBikeScreen[0] = 2000;  // far off the right edge
  for (int i = 0; i < 10; ++i) b.Apply(d);
  EXPECT_FLOAT_EQ(b.GetMultiplier(), 0.0f);
}

namespace {

// A straight corridor: borders at x = -5 and x = 5, ground height 1.
class Corridor : public IKD_GroundProbe {
 public:
  // Returns true only when x had to be clamped. The exact comparison works because corrected
  // starts as a copy of to, so x differs only if one of the two borders replaced it. The start
  // point plays no part, and the height is written on every call.
  bool Walk(const GVector3&, const GVector3& to, GVector3& corrected, float& height) const override {
    corrected = to;
    height = 1.0f;
    if (to.x > 5.0f) corrected.x = 5.0f;
    if (to.x < -5.0f) corrected.x = -5.0f;
    return corrected.x != to.x;
  }
};

}  // namespace

TEST(Collision, KeepsTheEyeInsideAndAboveTheGround) {
  Corridor corridor;
  SKD_GroundContact ground;
  ground.m_pProbe = &corridor;
  CKD_BehavCollision::SKD_Params p;
  // With the ground at height 1 this puts the lowest allowed eye at 1 + 0.5 = 1.5, which is where
  // the second case's eye ends after starting at 1.2.
  p.m_fCollTrackThreshold = 0.5f;
  CKD_BehavCollision b;
  b.SetParams(&p);
  struct Case {
    const char* what;
    GVector3 bike, eye, target;
    GVector3 expectEye;
    float tolerance;
  };
  // The last row puts the bike itself outside the corridor, at x = -6. Its eye then stays at y = 0
  // although that is below the ground height, so neither the border nor the ground rule is
  // applied.
  const Case cases[] = {
      {"inside and high: untouched", {0, 1, 0}, {0, 3, -5}, {0, 1, 5}, {0, 3, -5}, 1e-4f},
      {"too low: lifted", {0, 1, 0}, {0, 1.2f, -5}, {0, 1, 5}, {0, 1.5f, -5}, 1e-4f},
      // On the border the view's edge would cross it: a nudge further in.
      {"beyond the border: pulled in", {0, 1, 0}, {8, 3, -5}, {0, 1, 5}, {4.99f, 3, -5}, 0.02f},
      {"bike at the border: untouched", {-6, 1, 0}, {-9, 0, -5}, {-6, 1, 5}, {-9, 0, -5}, 1e-4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SKD_CameraData d;
    PlaceBike(d, c.bike, 10);
    d.m_pGround = &ground;
    d.m_vEye = c.eye;
    d.m_vTarget = c.target;
    d.m_fFov = 1.0f;
    b.Apply(d);
    ExpectNear(d.m_vEye, c.expectEye, c.tolerance);
    // The tolerance of 0.02 around 4.99 would accept 5.01, so this separate check keeps the eye
    // from ending past the border.
    EXPECT_LE(d.m_vEye.x, 5.0f);
  }
  SKD_CameraData none;
  none.m_vEye = GVector3(100, -100, 0);
  b.Apply(none);  // without a contact record nothing happens
  ExpectNear(none.m_vEye, {100, -100, 0});
}

TEST(TargetNoise, StandingStillDoesNotMoveTheTarget) {
  CKD_BehavTargetNoise::SKD_Params p;
  CKD_BehavTargetNoise b;
  b.SetParams(&p);
  b.SetSeed(12345);
  SKD_CameraData d;
  PlaceBike(d, {0, 0, 0}, 0.0f);
  d.m_vEye = GVector3(0, 2, -20);
  d.m_vTarget = GVector3(0, 0, 0);
  b.Reset(d);
  bool movedAtSpeed = false;
  // Slow and fast steps alternate on one behaviour, so the standstill steps are checked while the
  // noise is already running. The target is put back before each call, since otherwise the shift
  // of a fast step would count against the next slow one.
  for (int i = 0; i < 240; ++i) {
    d.m_fSpeed = 0.0f;
    d.m_vTarget = GVector3(0, 0, 0);
    b.Apply(d);
    // The zero tolerance demands that the target is not moved at all, not just by a small amount.
    ExpectNear(d.m_vTarget, {0, 0, 0}, 0.0f);
    d.m_fSpeed = 30.0f;
    d.m_vTarget = GVector3(0, 0, 0);
    b.Apply(d);
    movedAtSpeed = movedAtSpeed || d.m_vTarget.Length() > 1e-4f;
  }
  EXPECT_TRUE(movedAtSpeed);
}

TEST(Vibration, ShakesOnlyBikesPassingCloseAndFast) {
  CKD_BehavVibration::SKD_Params p;
  p.vSpring[0] = GVector3(20, 1, 0.5f);
  p.vSpring[1] = GVector3(15, 1, 0.5f);
  p.fMaxVibTime = 0.5f;
  p.fDelayBeforeStart = 0.0f;
  struct Case {
    float side, speed;
    bool shakes;
  };
  // Each row after the first changes one value, the side distance or the speed, so a missing shake
  // can be put down to that value alone.
  const Case cases[] = {{5, 30, true}, {40, 30, false}, {5, 5, false}};
  for (const Case& c : cases) {
    // A new behaviour for each case keeps a shake started in one pass from showing up in the next.
    CKD_BehavVibration b;
    b.SetParams(&p);
    SKD_CameraData d;
    d.m_vEye = GVector3(c.side, 2, 0);
    d.m_fFrameTime = 1.0f / 60.0f;
    b.Reset(d);
    bool moved = false;
    // The bike rides past the camera along +z.
    for (int i = -30; i < 60; ++i) {
      // The bike moves from z = -15 to 29.5 in steps of 0.5, which is 30 m/s at 60 frames a
      // second. The slow case takes the same path, so only the speed handed over differs.
      PlaceBike(d, {0, 0, static_cast<float>(i) * 0.5f}, c.speed);
      d.m_vTarget = GVector3(0, 0, 0);
      b.Apply(d);
      moved = moved || d.m_vTarget.Length() > 1e-5f;
    }
    EXPECT_EQ(moved, c.shakes) << c.side << " m, " << c.speed << " m/s";
  }
}

TEST(Zoom, TheNearPlaneGrowsAsTheViewNarrows) {
  CKD_BehavZoom::SKD_Params p;
  p.m_fZoomFactor = 1.0f;
  CKD_BehavZoom b;
  b.SetParams(&p);
  SKD_CameraData d;
  PlaceBike(d, {0, 0, 0}, 0);
  b.Reset(d);
  float previousNear = 0.0f;
  for (float distance : {2.0f, 5.0f, 20.0f, 80.0f}) {
    d.m_vEye = GVector3(0, 0, -distance);
    // Apply overwrites the view angle, so each distance starts again from the same value. The
    // expected angle falls from about 0.785 at distance 2 to 0.025 at distance 80.
    d.m_fFov = 1.0f;
    b.Apply(d);
    EXPECT_NEAR(d.m_fFov, std::atan2(2.0f, distance), 1e-5f);
    EXPECT_GE(d.m_fNear, previousNear);
    previousNear = d.m_fNear;
  }
  EXPECT_GT(previousNear, 0.5f);
}

TEST(Filters, HalfLifeAndOscillator) {
  CKD_ScalarFilter f;
  f.Init(0.0f, 0.1f, 0.1f, false);
  // The third argument of Init is the half-life: after 0.1 half of the gap from 0 to 1 is closed.
  // The next step of 0.2 is two half-lives, leaving a quarter of the remaining 0.5, so the value
  // becomes 1 - 0.125 = 0.875.
  EXPECT_NEAR(f.Update(1.0f, 0.1f), 0.5f, 1e-6f);
  EXPECT_NEAR(f.Update(1.0f, 0.2f), 0.875f, 1e-6f);  // a new frame time, a new factor
  f.SetReset();
  // After SetReset the next update takes its input unfiltered, and a half-life of zero does the
  // same without a reset.
  EXPECT_FLOAT_EQ(f.Update(7.0f, 0.1f), 7.0f);
  CKD_ScalarFilter instant;
  instant.Init(0.0f, 0.1f, 0.0f, false);
  EXPECT_FLOAT_EQ(instant.Update(3.0f, 0.1f), 3.0f);

  CKD_DampedOscillator o;
  o.SetFrequency(10.0f);
  o.Kick(0.5f);
  EXPECT_FLOAT_EQ(o.m_fVelocity, 25.0f);
  float peak = 0.0f;
  // The swing is followed for one second in small steps, because its peak falls between start and
  // end. Without damping, a velocity of 25 at an angular frequency of 10 would reach 25 / 10 =
  // 2.5, which the two bounds enclose.
  for (int i = 0; i < 600; ++i) {
    o.Step(1.0f / 600.0f);
    peak = std::fmax(peak, std::fabs(o.m_fPosition));
  }
  EXPECT_GT(peak, 2.0f);
  EXPECT_LT(peak, 3.0f);
}
