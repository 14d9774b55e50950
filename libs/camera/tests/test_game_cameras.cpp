// The chase and on-board cameras: heading frames, the lagging heading,
// looking back, the speed-dependent field of view and per-model records.
#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "libs/camera/CKD_InternalCamera.h"
#include "libs/camera/CKD_Qrb2001Camera.h"
#include "libs/camera/CKD_RearCamera.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/camera/CameraMath.h"

using namespace cameralib;
using namespace cameratest;
using ORV::GVector3;

namespace {

// The eye offsets ahead and behind differ in height as well as in depth, so a test can tell which
// was used. Up to 4 m/s the heading is the bike's forward row, above 12 m/s its velocity, with a
// blend in between.
CKD_RearCamera::SKD_Params RearRecord() {
  CKD_RearCamera::SKD_Params p;
  p.m_uiClassId = ClassIds::RearCamera();
  p.m_vLocalPos = GVector3(0, 2, -5);
  p.m_vLocalPosBack = GVector3(0, 2.5f, 6);
  p.m_vTargetLocalOffset = GVector3(0, 1, 3);
  p.m_fStillRadFocal = 1.0f;
  p.m_fMaxRadFocal = 1.4f;
  p.m_fMaxFocalMsSpeed = 40.0f;
  p.m_fDirOnlySpeedThreshold = 4.0f;
  p.m_fSpeedOnlyThreshold = 12.0f;
  return p;
}

}  // namespace

TEST(RearCamera, HeadingFollowsForwardThenVelocity) {
  CKD_RearCamera::SKD_Params p = RearRecord();
  CKD_RearCamera camera;
  camera.SetParams(&p);
  // The bike faces +z but slides towards +x.
  struct Case {
    float speed;
    GVector3 eyeOffset;
  };
  const Case cases[] = {
      {4.0f, {0, 2, -5}},   // at the threshold: the blend of weight 0, the forward row
      {20.0f, {-5, 2, 0}},  // above: the velocity alone
  };
  for (const Case& c : cases) {
    // Fresh data for each case, so nothing written for the slower speed carries over to the faster
    // one.
    SKD_CameraData d;
    PlaceBike(d, {10, 0, 10}, c.speed);
    // Replaces the velocity set by PlaceBike, so that the forward row and the direction of travel
    // are a quarter turn apart.
    d.m_vVelocity = GVector3(c.speed, 0, 0);
    camera.Update(d);
    // The bike stands away from the origin, so only the offset is compared. With the heading along
    // +x, five metres behind becomes x = -5 and the local z of -5 turns into (-5, 2, 0).
    ExpectNear(d.m_vEye - GVector3(10, 0, 10), c.eyeOffset);
  }
}

TEST(RearCamera, LookingBackMovesTheEyeAndMirrorsTheTarget) {
  CKD_RearCamera::SKD_Params p = RearRecord();
  CKD_RearCamera camera;
  camera.SetParams(&p);
  SKD_CameraData d;
  // At rest the heading is the forward row, +z, so local offsets and world positions coincide.
  PlaceBike(d, {0, 0, 0}, 0.0f);
  d.m_bLookingBack = 1;
  camera.Update(d);
  // Looking back takes the eye from its own offset in the record, while the target has no second
  // offset: only the sign of its z changes, from 3 to -3.
  ExpectNear(d.m_vEye, {0, 2.5f, 6});
  ExpectNear(d.m_vTarget, {0, 1, -3});
}

TEST(RearCamera, FieldOfViewWidensWithSpeed) {
  struct Case {
    float speed, fov;
  };
  // The view widens linearly from 1.0 to 1.4 over 40 m/s: at 20 m/s it is 1.0 + 0.4 * 20 / 40 =
  // 1.2. Beyond 40 m/s it stays at the maximum.
  const Case cases[] = {{0, 1.0f}, {20, 1.2f}, {40, 1.4f}, {80, 1.4f}};
  CKD_RearCamera::SKD_Params p = RearRecord();
  CKD_RearCamera camera;
  camera.SetParams(&p);
  for (const Case& c : cases) {
    SKD_CameraData d;
    PlaceBike(d, {0, 0, 0}, c.speed);
    camera.Update(d);
    EXPECT_NEAR(d.m_fFov, c.fov, 1e-5f) << c.speed;
  }
}

TEST(GameCamera, AModelRecordReplacesTheOwnOneOnlyForItsModel) {
  CKD_RearCamera::SKD_Params own = RearRecord();
  CKD_RearCamera::SKD_Params other = RearRecord();
  other.m_vLocalPos = GVector3(0, 9, -9);
  CKD_GameCamera::SKD_ModelParams models[1];
  // The own record carries the list of model records. The camera looks the bike's hash up there on
  // update, and the same camera object serves both models.
  models[0].m_piModelNameHash = 77;
  models[0].m_psParams = &other;
  own.m_psModelParams = models;
  own.m_uiModelParamsCount = 1;
  CKD_RearCamera camera;
  camera.SetParams(&own);
  for (uint32_t hash : {77u, 78u}) {
    SKD_CameraData d;
    PlaceBike(d, {0, 0, 0}, 0.0f);
    d.m_uModelHash = hash;
    camera.Update(d);
    // Hash 77 finds the other record and its height of 9; hash 78 matches no entry and falls back
    // to the own height of 2.
    EXPECT_FLOAT_EQ(d.m_vEye.y, hash == 77u ? 9.0f : 2.0f);
  }
}

TEST(ClassicCamera, HeadingSourceAndLag) {
  // At 5 m/s the heading comes from the forward row, above from the velocity.
  SKD_CameraData d;
  // PlaceBike faces the bike along +z, which is heading 0, while the velocity along +x is heading
  // pi / 2.
  PlaceBike(d, {0, 0, 0}, 5.0f);
  d.m_vVelocity = GVector3(5, 0, 0);
  EXPECT_NEAR(CKD_Qrb2001Camera::WantedHeading(d), 0.0f, 1e-6f);
  // Only the stored speed changes, not the velocity vector, so the source of the heading is chosen
  // by m_fSpeed.
  d.m_fSpeed = 5.1f;
  EXPECT_NEAR(CKD_Qrb2001Camera::WantedHeading(d), kPi / 2.0f, 1e-6f);
  // An error of 1 rad after a frame of 0.1 s: (1 - 0.1)^2.
  EXPECT_NEAR(CKD_Qrb2001Camera::LagHeading(1.0f, 0.0f, 0.1f), 0.81f, 1e-5f);
  // A negative error shrinks by the same amount and keeps its sign.
  EXPECT_NEAR(CKD_Qrb2001Camera::LagHeading(-1.0f, 0.0f, 0.1f), -0.81f, 1e-5f);
  // The root of 0.05 is about 0.22, less than the frame time of 0.5, so the error ends at zero.
  // Squaring the negative difference would leave about 0.076 instead.
  EXPECT_NEAR(CKD_Qrb2001Camera::LagHeading(0.05f, 0.0f, 0.5f), 0.0f, 1e-6f);
  // The error wraps: 350 degrees ahead is 10 degrees behind.
  EXPECT_NEAR(CKD_Qrb2001Camera::LagHeading(2.0f * kPi - 0.1f, 0.0f, 0.0f), -0.1f, 1e-4f);
}

TEST(ClassicCamera, SitsBehindAndAboveLookingAtTheGroundPoint) {
  CKD_Qrb2001Camera::SKD_Params p;
  p.m_uiClassId = ClassIds::Qrb2001Camera();
  p.m_vLocalPos = GVector3(0, 2, -5);
  CKD_Qrb2001Camera camera;
  camera.SetParams(&p);
  SKD_CameraData d;
  PlaceBike(d, {0, 1, 0}, 0.0f);
  SKD_GroundContact ground;
  ground.m_fHeight = 0.5f;
  d.m_pGround = &ground;
  // Activate comes before the first update, so the lagging heading starts from this bike and not
  // from an earlier state.
  camera.Activate(d);
  camera.Update(d);
  // The offset is pitched by 9 degrees about the bike. With (0, 2, -5) this gives a height of
  // about 2.76 above the bike, so y is about 3.76, and z is about -4.63.
  const float a = kPi / 20.0f;
  ExpectNear(d.m_vEye, GVector3(0, 1 + 2 * std::cos(a) + 5 * std::sin(a), -5 * std::cos(a) + 2 * std::sin(a)));
  // The height is taken from the ground contact, 0.5 + 4, and the bike's own height of 1 plays no
  // part.
  ExpectNear(d.m_vTarget, {0, 0.5f + 4.0f, 0});
}

TEST(InternalCamera, SitsAtTheBikesTransformAndShowsTheCockpit) {
  CKD_InternalCamera::SKD_Params p;
  p.m_uiClassId = ClassIds::InternalCamera();
  p.m_vLocalPos = GVector3(0.1f, 1.2f, 0.3f);
  p.m_vLocalInterest = GVector3(0, 1, 10);
  // Both offsets are non-zero while the bike stands upright, so the match below also shows that
  // neither is applied in that pose.
  p.m_vSideOffset = GVector3(1, 1, 1);
  p.m_vWheeleOffset = GVector3(1, 1, 1);
  p.m_bShowCockpit = 1;
  CKD_InternalCamera camera;
  camera.SetParams(&p);
  SKD_CameraData d;
  PlaceBike(d, {0, 0, 0}, 10.0f);
  // The bike turned a quarter round: right = -z, forward = +x.
  d.m_mVehicle = ORV::GMatrix(GVector3(0, 0, -1), GVector3(0, 1, 0), GVector3(1, 0, 0), GVector3(5, 0, 5));
  camera.Activate(d);
  camera.Update(d);
  // Right * 0.1, up * 1.2 and forward * 0.3 added to (5, 0, 5) give an eye at (5.3, 1.2, 4.9).
  ExpectNear(d.m_vEye, TransformPoint(d.m_mVehicle, p.m_vLocalPos));
  ExpectNear(d.m_vTarget, TransformPoint(d.m_mVehicle, p.m_vLocalInterest));
  EXPECT_TRUE(d.m_bCockpitVisible);
  // The cockpit takes the place of the bike's model, so just one of the two is shown.
  EXPECT_FALSE(d.m_bShowBike);
  // Looking back hides the cockpit and mirrors the local z of the interest point, which puts the
  // target at (-5, 1, 5).
  d.m_bLookingBack = 1;
  camera.Update(d);
  EXPECT_FALSE(d.m_bCockpitVisible);
  ExpectNear(d.m_vTarget, TransformPoint(d.m_mVehicle, GVector3(0, 1, -10)));
}
