/*
 * Turns action values into yaw, pitch and zoom and places the eye around the bike. BindInput has
 * to run before an axis reads anything but 0, and Activate before Update, because it seeds the
 * filters, the orbit axes and the turn steps. Update goes from input to wanted eye, then
 * filtering, field of view and last the lift over obstacles, which changes the eye written out but
 * not the position filter.
 */
#include "libs/camera/CKD_OrbitCamera.h"

#include <cmath>

#include "libs/camera/CameraMath.h"
#include "libs/camera/IKD_CameraInput.h"
#include "libs/camera/SKD_CameraData.h"
#include "orv/Hash.h"

namespace cameralib {

const char* const CKD_OrbitCamera::kActionNames[ACT_COUNT] = {
    "LEFT", "RIGHT", "UP", "DOWN", "ZOOM_IN", "ZOOM_OUT", "PITCH_LEFT", "PITCH_RIGHT", "CLOSER", "MORE_FAR"};

// Hashes are stored by EAction index, so the name table and the enum must keep the same order or
// actions would swap.
void CKD_OrbitCamera::BindInput(const IKD_CameraInput* input) {
  m_pInput = input;
  for (int i = 0; i < ACT_COUNT; ++i) m_auActions[i] = ORV::Hash64(kActionNames[i]);
}

float CKD_OrbitCamera::Axis(EAction positive, EAction negative) const {
  if (!m_pInput) return 0.0f;
  const float a = static_cast<float>(m_pInput->GetActionValue(m_auActions[positive])) * (1.0f / 128.0f);
  const float b = static_cast<float>(m_pInput->GetActionValue(m_auActions[negative])) * (1.0f / 128.0f);
  return a - b;
}

void CKD_OrbitCamera::Activate(SKD_CameraData& d) {
  CKD_Camera::Activate(d);
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p) return;
  const float dt = d.m_fFrameTime;
  m_oPosition.Init(d.m_vEye, dt, p->m_fFilterErrorHalfingTime, true);
  m_oTarget.Init(d.m_vTarget, dt, p->m_fFilterErrorHalfingTime, true);
  m_oUp.Init(d.m_vUp, dt, p->m_fFilterErrorHalfingTime, true);
  m_oFov.Init(d.m_fFov, dt, p->m_fFilterErrorHalfingTime, true);
  m_fYaw = m_fPitch = m_fFovOffset = 0.0f;
  m_bFirstUpdate = true;
  // The orbit's forward axis is the current view direction flattened to the ground, so yaw 0 keeps
  // the eye on the side it already had. Looking straight down leaves almost no horizontal length,
  // hence the fixed -z fallback instead of a division by nearly zero.
  GVector3 h(d.m_vTarget.x - d.m_vEye.x, 0.0f, d.m_vTarget.z - d.m_vEye.z);
  const float l = h.Length();
  if (l < 0.001f)
    h = GVector3(h.x, 0.0f, -1.0f);
  else
    h = h * (1.0f / l);
  m_mOrbit = GMatrix(GVector3(-h.z, 0.0f, h.x), GVector3(0.0f, 1.0f, 0.0f), GVector3(h.x, 0.0f, h.z),
                     d.BikePosition() + p->m_vAtOffset);
  // Radians per Update call at full deflection, fixed for the whole activation: 90 degrees per
  // second with a 1/60 s frame gives 1.5 degrees.
  const float k = d.m_fUnscaledFrameTime * kPi / 180.0f;
  m_fYawStep = p->m_vDegsPerSecond.x * k;
  m_fPitchStep = p->m_vDegsPerSecond.y * k;
}

void CKD_OrbitCamera::ApplyPitchInput(const SKD_Params& p) {
  m_fPitch += m_fPitchStep * Axis(ACT_UP, ACT_DOWN);
  if (m_fPitch < p.m_fMinVerticalAngle) m_fPitch = p.m_fMinVerticalAngle;
  if (m_fPitch > p.m_fMaxVerticalAngle) m_fPitch = p.m_fMaxVerticalAngle;
}

void CKD_OrbitCamera::Update(SKD_CameraData& d) {
  CKD_Camera::Update(d);
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p) return;
  const float dt = d.m_fFrameTime;
  m_fYaw -= m_fYawStep * Axis(ACT_RIGHT, ACT_LEFT);
  // The remainder lies in [-pi, pi]; the next step folds -pi onto pi so each heading has one
  // value.
  m_fYaw = std::remainder(m_fYaw, 2.0f * kPi);
  if (m_fYaw <= -kPi) m_fYaw += 2.0f * kPi;
  ApplyPitchInput(*p);

  const float z = Axis(ACT_ZOOM_IN, ACT_ZOOM_OUT);
  // With the default record, half zoom in gives 1.15 and half zoom out gives 0.75.
  const float wanted = z >= 0.0f ? p->m_fRestRadFocal + z * (p->m_fMaxRadFocal - p->m_fRestRadFocal)
                                 : p->m_fRestRadFocal + (-z) * (p->m_fMinRadFocal - p->m_fRestRadFocal);

  GVector3 offset = GVector3(-std::cos(m_fPitch) * std::sin(m_fYaw), std::sin(m_fPitch),
                             -std::cos(m_fPitch) * std::cos(m_fYaw)) *
                    p->m_fDistance;
  {
    // The height is at least the horizontal gap between the filtered eye and the incoming one;
    // gaps below about 0.03 are ignored.
    const GVector3 f = m_oPosition.Value();
    const float dx = f.x - d.m_vEye.x, dz = f.z - d.m_vEye.z;
    const float h2 = dx * dx + dz * dz;
    if (h2 >= 0.001f && std::sqrt(h2) > offset.y) offset.y = std::sqrt(h2);
  }
  // The orbit frame follows the bike; its axes stay those of activation.
  m_mOrbit.SetTranslation(d.BikePosition() + p->m_vAtOffset);
  GVector3 eye = m_oPosition.Update(TransformPoint(m_mOrbit, offset) + p->m_vCameraOffset, dt);
  const GVector3 target = m_oTarget.Update(d.BikePosition() + p->m_vAtOffset, dt);
  const GVector3 up = SafeNormalize(m_oUp.Update(GVector3(0.0f, 1.0f, 0.0f), dt));

  // The first update snaps to the wanted field of view; later ones close part of the gap, taking
  // only the factor from m_oFov.
  if (m_bFirstUpdate) {
    d.m_fFov = wanted;
    m_bFirstUpdate = false;
  } else {
    d.m_fFov += (wanted - d.m_fFov) * m_oFov.GetFactor();
  }

  // Obstacles: lift the eye over the nearest one it comes close to.
  const SKD_CameraObstacle* nearest = nullptr;
  float q = 0.0f;
  for (int32_t i = 0; d.m_pObstacles && i < d.m_iObstacleCount; ++i) {
    const SKD_CameraObstacle& o = d.m_pObstacles[i];
    if (!(o.m_fRadius > 0.0f)) continue;
    const float dist2 = (o.m_vPosition - eye).Length2();
    if (!nearest || dist2 < q) {
      nearest = &o;
      q = dist2;
    }
  }
  // Applies within 2 units of the obstacle's centre. The clearance above it is 1.96 at distance 0,
  // about 1.32 at 1 and falls to 0.16 at 2.
  if (nearest && q < 4.0f) {
    const float lift = 1.4f - q / 4.0f;
    const float minimum = nearest->m_vPosition.y + lift * lift;
    if (eye.y < minimum) {
      eye.y = minimum;
      const GVector3 v = target - eye;
      const float hl = std::sqrt(v.x * v.x + v.z * v.z);
      // Pitch is taken back from the lifted view, so the next frame's orbit starts from the raised
      // angle.
      m_fPitch = hl < 0.01f ? 0.0f : -std::atan2(v.y, hl);
      ApplyPitchInput(*p);
    }
  }
  d.m_vEye = eye;
  d.m_vTarget = target;
  d.m_vUp = up;
}

}  // namespace cameralib
