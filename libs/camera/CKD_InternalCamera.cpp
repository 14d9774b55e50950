/*
 * Places a camera fixed to the bike and adjusts it for lean, rider movement and pitch. Update
 * corrects and smooths the up vector, builds the eye and target in the bike's frame, moves them to
 * world space and then adds the pitch offset. Activate must prepare the three filters first, and
 * both use the record for the current bike model.
 */
#include "libs/camera/CKD_InternalCamera.h"

#include <cmath>

#include "libs/camera/CameraMath.h"
#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

bool CKD_InternalCamera::ShowsCockpit() const {
  return m_pParams && static_cast<const SKD_Params*>(m_pParams)->m_bShowCockpit;
}

bool CKD_InternalCamera::ShowsTarget() const {
  return m_pParams && static_cast<const SKD_Params*>(m_pParams)->m_bShowTarget;
}

void CKD_InternalCamera::Activate(SKD_CameraData& d) {
  CKD_Camera::Activate(d);
  const auto* p = static_cast<const SKD_Params*>(EffectiveParams(d));
  if (!p) return;
  // Starting from the bike's present up vector avoids a swing when the camera is switched on.
  m_oUpFilter.Init(d.m_mVehicle.GetYAxis(), d.m_fFrameTime, p->m_fUpErrorHalvingTime, false);
  m_oRiderFilter.Init(GVector3(0.0f, 0.0f, 0.0f), d.m_fFrameTime, p->m_fRiderErrorHalvingTime, false);
  m_oWheelieFilter.Init(0.0f, d.m_fFrameTime, kWheelieHalfLife, false);
}

void CKD_InternalCamera::Update(SKD_CameraData& d) {
  CKD_Camera::Update(d);
  const auto* p = static_cast<const SKD_Params*>(EffectiveParams(d));
  if (!p) return;
  const float s = d.m_fSpeed;
  const GMatrix& m = d.m_mVehicle;
  const GVector3& R = m.GetXAxis();
  const GVector3& U = m.GetYAxis();
  const GVector3& F = m.GetZAxis();
  const float dt = d.m_fFrameTime;

  GVector3 u = U;
  // This is the squared horizontal length of the right axis. It nears zero with the bike flat on
  // its side, where the division would blow up.
  const float q = 1.0f - R.y * R.y;
  if (q >= 0.0001f) {
    // A factor of 0 keeps the bike's lean, -1 levels the horizon and positive values exaggerate
    // the lean.
    const float e = (R.x * U.x + R.z * U.z) * p->m_fInclinationFactor / q;
    u.x = U.x + R.x * e;
    u.z = U.z + R.z * e;
  }
  const GVector3 up = SafeNormalize(m_oUpFilter.Update(u, dt));

  GVector3 local = d.m_bLookingBack ? p->m_vLocalPosBack : p->m_vLocalPos;
  if (!d.m_bLookingBack) {
    const float i = d.m_fRiderShift;
    const GVector3 g = (i > 0.0f ? p->m_vRiderRearOffset : p->m_vRiderFrontOffset) * std::fabs(i);
    local += m_oRiderFilter.Update(g, dt);
    const float o = U.z * R.z + U.x * R.x;
    // Squaring keeps small leans subtle, and the restored sign lets x change sides while y and z
    // act alike both ways.
    const float w = o * o * (o < 0.0f ? -1.0f : 1.0f);
    local += GVector3(p->m_vSideOffset.x * w, p->m_vSideOffset.y * std::fabs(w), p->m_vSideOffset.z * std::fabs(w));
  }
  GVector3 interest = p->m_vLocalInterest;
  if (d.m_bLookingBack) interest.z = -interest.z;
  GVector3 eye = TransformPoint(m, local);
  const GVector3 target = TransformPoint(m, interest);

  const float o = -(up.z * F.z + up.x * F.x);
  // The square makes nose up and nose down count alike: o = 0.5 heads for 0.25, and a level bike
  // for 0.
  const float w = m_oWheelieFilter.Update(o * o, dt);
  if (w > 0.0f) {
    float a = w * p->m_vWheeleOffset.x;
    if (!d.m_bLeanDirection) a = -a;
    const float b = w * p->m_vWheeleOffset.z;
    const GVector3 c = Cross(up, F);
    eye.x += c.x * a + F.x * b;
    eye.z += c.z * a + F.z * b;
    eye.y += p->m_vWheeleOffset.y * w;
  }
  d.m_vEye = eye;
  d.m_vTarget = target;
  d.m_vUp = up;
  d.m_fFov = SpeedFov(p->m_fStillRadFocal, p->m_fMaxRadFocal, p->m_fMaxFocalMsSpeed, s, false);
  d.m_bCockpitVisible = p->m_bShowCockpit && !d.m_bLookingBack;
  d.m_bShowBike = p->m_bShowTarget;
  d.m_bBikeVisible = p->m_bShowTarget;
}

}  // namespace cameralib
