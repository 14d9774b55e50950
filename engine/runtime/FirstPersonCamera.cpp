/*
 * Turns the actions of one input map into a camera position and orientation. UpdateTransform reads
 * velocity and turns, rebuilds the local matrix from position, yaw and pitch, and then lets the
 * velocity decay. LookAt goes the other way, setting the matrix first and deriving the angles from
 * it, so the next update continues from that view.
 */
#include "engine/runtime/FirstPersonCamera.h"

#include <cmath>

#include "engine/runtime/CameraTransformInput.h"
#include "engine/runtime/FirstPersonCameraTransform.h"
#include "engine/runtime/InputManager.h"
#include "orv/Memory.h"

namespace ORV {

namespace CTI = CameraTransformInput;

CObject3d* CFirstPersonCamera::Create() { return GMemNew<CFirstPersonCamera>(gmem, __FILE__, __LINE__, __func__); }

bool CFirstPersonCamera::Initialize(CInputManager& input, const char* file) {
  // The old map is unloaded before the file is tried, so a null file or a failed load leaves no
  // map and UpdateTransform returns false.
  if (input.FindActionMap(kActionMapName, 0) >= 0) input.UnloadActionMap(kActionMapName, 0);
  return file && input.LoadActionMap(file, kActionMapName, 0, 0);
}

bool CFirstPersonCamera::UpdateTransform(CInputManager& input, float elapsed) {
  const int32_t map = input.FindActionMap(kActionMapName, 0);
  if (map < 0) return false;
  const float dt = elapsed;
  const float handedness = GetCoordSystemType() == eCoordSystem_LeftHanded ? -1.0f : 1.0f;
  CTI::ReadMoveVelocity(input, map, dt, m_vVelocityScale, handedness, m_vVelocity);

  // One toggle per press: the latch follows the action.
  const bool invert = CTI::ActionValue(input, map, "CAM_INVERT_PITCH") != 0;
  if (invert && !m_bInvertLatch) m_fPitchSign = -m_fPitchSign;
  m_bInvertLatch = invert;

  CTI::AddTurns(input, map, m_iDeadZone, dt * m_fYawSpeed * handedness, dt * m_fPitchSpeed, m_fPitchSign, m_fYaw,
                m_fPitch);

  CFirstPersonCameraTransform::WrapAngles(m_fYaw, m_fPitch);
  const GQuaternion orientation = CFirstPersonCameraTransform::OrientationFromAngles(m_fYaw, m_fPitch);
  GVector3 up(0.0f, 1.0f, 0.0f), forward(0.0f, 0.0f, 1.0f), move(m_vVelocity);
  up.Transform(orientation);
  forward.Transform(orientation);
  move.Transform(orientation);
  // The turned velocity is added as it is, with no further scaling by time. Friction comes later,
  // so this frame moves by the full velocity.
  m_vPosition += move;
  m_vLookAt = m_vPosition + forward;
  GMatrix local;
  local.LookAt(m_vPosition, m_vLookAt, up);
  SetLocalMatrix(local);
  CFirstPersonCameraTransform::ApplyFriction(m_vVelocity, m_vVelocityFriction, elapsed);
  return true;
}

void CFirstPersonCamera::LookAt(const GVector3& eye, const GVector3& target, const GVector3& up) {
  m_vPosition = eye;
  m_vLookAt = target;
  GMatrix local;
  local.LookAt(m_vPosition, m_vLookAt, up);
  SetLocalMatrix(local);
  const GVector3 n = CTI::NormalizedOrZero(local.GetZAxis());
  constexpr float kRadToDeg = 57.295776f;
  // A Z axis of (0, 0, 1) gives yaw 0, and (1, 0, 0) gives 90 degrees.
  m_fYaw = std::atan2(n.x, n.z) * kRadToDeg;
  const float sine = -n.y;
  // Near the poles the pitch snaps to exactly 90 degrees either way, which also keeps a sine
  // rounded past 1 away from asin, where it would yield NaN.
  if (sine < -0.9999f)
    m_fPitch = -90.0f;
  else if (sine > 0.9999f)
    m_fPitch = 90.0f;
  else
    m_fPitch = std::asin(sine) * kRadToDeg;
}

}  // namespace ORV
