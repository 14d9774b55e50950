/*
 * Keeps a smoothed heading between frames and hangs the eye from it, pitched by a fixed angle and
 * turned about the vertical. Activate sets that heading outright, so the view does not swing in
 * from an old one.
 */
#include "libs/camera/CKD_Qrb2001Camera.h"

#include <cmath>

#include "libs/camera/CameraMath.h"
#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

float CKD_Qrb2001Camera::WantedHeading(const SKD_CameraData& d) {
  const GVector3& v = d.m_fSpeed > kVelocityHeadingSpeed ? d.m_vVelocity : d.m_mVehicle.GetZAxis();
  return std::atan2(v.x, v.z);
}

float CKD_Qrb2001Camera::LagHeading(float heading, float wanted, float dt) {
  float diff = std::fmod(heading - wanted, 2.0f * kPi);
  if (diff > kPi) diff -= 2.0f * kPi;
  if (diff <= -kPi) diff += 2.0f * kPi;
  const float r = std::sqrt(std::fabs(diff)) - dt;
  if (r > 0.0f) return wanted + r * r * (diff < 0.0f ? -1.0f : 1.0f);
  return wanted;
}

void CKD_Qrb2001Camera::Activate(SKD_CameraData& d) {
  CKD_Camera::Activate(d);
  m_fHeading = WantedHeading(d);
}

void CKD_Qrb2001Camera::Update(SKD_CameraData& d) {
  CKD_Camera::Update(d);
  const auto* p = static_cast<const SKD_Params*>(EffectiveParams(d));
  if (!p) return;
  const float s = d.m_fSpeed;
  const GVector3 local = d.m_bLookingBack ? p->m_vLocalPosBack : p->m_vLocalPos + p->m_vSpeedLocalPosOffset * s;
  m_fHeading = LagHeading(m_fHeading, WantedHeading(d), d.m_fFrameTime);
  // The sign flips with the view so that both tilts raise the eye: (0, 2, -5) and (0, 2, 5) each
  // end at height 2.76 and 4.63 units from the bike along z.
  const float a = d.m_bLookingBack ? -kPi / 20.0f : kPi / 20.0f;
  const GVector3 pitched(local.x, local.y * std::cos(a) - local.z * std::sin(a),
                         local.z * std::cos(a) + local.y * std::sin(a));
  const float h = m_fHeading;
  const GVector3 turned(pitched.x * std::cos(h) + pitched.z * std::sin(h), pitched.y,
                        pitched.z * std::cos(h) - pitched.x * std::sin(h));
  const GVector3 pos = d.BikePosition();
  d.m_vEye = pos + turned;
  // Without ground data the bike's own height stands in.
  const float ground = d.m_pGround ? d.m_pGround->m_fHeight : pos.y;
  d.m_vTarget = GVector3(pos.x, ground + 2.0f * local.y, pos.z);
  d.m_vUp = GVector3(0.0f, 1.0f, 0.0f);
  d.m_fFov = SpeedFov(p->m_fStillRadFocal, p->m_fMaxRadFocal, p->m_fMaxFocalMsSpeed, s, true);
}

}  // namespace cameralib
