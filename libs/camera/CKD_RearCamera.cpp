/*
 * Builds a level heading frame from the bike's direction of travel and places eye and target in it
 * by fixed local offsets. Nothing is kept between frames, so the view follows the heading without
 * lag.
 */
#include "libs/camera/CKD_RearCamera.h"

#include "libs/camera/CameraMath.h"
#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

void CKD_RearCamera::Update(SKD_CameraData& d) {
  CKD_Camera::Update(d);
  const auto* p = static_cast<const SKD_Params*>(EffectiveParams(d));
  if (!p) return;
  const float s = d.m_fSpeed;
  const GVector3& forward = d.m_mVehicle.GetZAxis();
  GVector3 dir = forward;
  if (s > p->m_fSpeedOnlyThreshold) {
    dir = SafeNormalize(d.m_vVelocity);
  } else if (!(s < p->m_fDirOnlySpeedThreshold)) {
    const float span = p->m_fSpeedOnlyThreshold - p->m_fDirOnlySpeedThreshold;
    // Thresholds 2 and 10 at speed 6 give a weight of 0.5. When both thresholds are equal, a speed
    // exactly on them would divide by zero, so velocity takes over fully.
    const float w = span > 0.0f ? (s - p->m_fDirOnlySpeedThreshold) / span : 1.0f;
    dir = SafeNormalize(forward + (d.m_vVelocity - forward) * w);
  }
  const GVector3 up(0.0f, 1.0f, 0.0f);
  // Dropping dir.y keeps the frame level on slopes and in wheelies.
  const GVector3 side = SafeNormalize(GVector3(dir.z, 0.0f, -dir.x));
  const GVector3 fwd(-side.z, 0.0f, side.x);
  const GMatrix heading(side, up, fwd);
  const GVector3 pos = d.BikePosition();
  GVector3 targetOffset = p->m_vTargetLocalOffset;
  if (d.m_bLookingBack) targetOffset.z = -targetOffset.z;
  d.m_vEye = pos + RotateVector(heading, d.m_bLookingBack ? p->m_vLocalPosBack : p->m_vLocalPos);
  d.m_vTarget = pos + RotateVector(heading, targetOffset);
  d.m_vUp = up;
  d.m_fFov = SpeedFov(p->m_fStillRadFocal, p->m_fMaxRadFocal, p->m_fMaxFocalMsSpeed, s, false);
}

}  // namespace cameralib
