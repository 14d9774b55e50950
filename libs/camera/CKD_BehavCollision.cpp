/*
 * Corrects the eye by walking the ground probe, first from the bike to the eye, then a short way
 * to each side of it. A walk that returns true is treated as blocked, and its stop point supplies
 * the correction.
 */
#include "libs/camera/CKD_BehavCollision.h"

#include <cmath>
#include <initializer_list>

#include "libs/camera/CameraMath.h"
#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

void CKD_BehavCollision::Apply(SKD_CameraData& d) {
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p || !d.m_pGround || !d.m_pGround->m_pProbe) return;
  const IKD_GroundProbe& probe = *d.m_pGround->m_pProbe;
  const GVector3 bike = d.BikePosition();
  GVector3 corrected;
  float ground = 0.0f;
  // The bike itself against a border: leave the view alone.
  if (probe.Walk(bike, bike, corrected, ground)) return;
  GVector3 eyeOnGround;
  if (probe.Walk(bike, d.m_vEye, eyeOnGround, ground)) {
    const GVector3 shift(eyeOnGround.x - d.m_vEye.x, 0.0f, eyeOnGround.z - d.m_vEye.z);
    const GVector3 v = d.m_vTarget - d.m_vEye;
    const float h2 = v.x * v.x + v.z * v.z;
    const float v2 = v.y * v.y;
    d.m_vEye.x = eyeOnGround.x;
    d.m_vEye.z = eyeOnGround.z;
    // Moving the target with the eye keeps the view direction, but a nearly level view keeps its
    // target. 10 across and 2 down gives 25, so the target moves; 10 across and 1 down gives 100,
    // so it stays.
    if (v2 > 1e-8f && h2 / v2 < 64.0f) d.m_vTarget += shift;
  }
  if (ground > d.m_vEye.y - p->m_fCollTrackThreshold) d.m_vEye.y = ground + p->m_fCollTrackThreshold;

  const GVector3 v = SafeNormalize(d.m_vTarget - d.m_vEye);
  const GVector3 side = SafeNormalize(GVector3(-v.z, 0.0f, v.x));
  // Written as a negation so that a NaN length returns too.
  if (!(side.Length2() > 1e-6f)) return;
  const GVector3 base(d.m_vEye.x, ground, d.m_vEye.z);
  const float w = std::tan(d.m_fFov * 0.5f) * 0.13f + 0.05f;
  for (float sign : {1.0f, -1.0f}) {
    const GVector3 test = base + v * 0.13f + side * (w * sign);
    GVector3 stop;
    float h = 0.0f;
    if (probe.Walk(base, test, stop, h)) {
      // Only the overshoot along the side axis is taken off the eye, and the first blocked side
      // ends the work.
      d.m_vEye -= side * Dot(test - stop, side);
      return;
    }
  }
}

}  // namespace cameralib
