#include "engine/runtime/FirstPersonCamera.h"

#include <cmath>
#include <cstdlib>

#include "engine/runtime/CameraTransformInput.h"
#include "engine/runtime/FirstPersonCameraTransform.h"
#include "engine/runtime/InputManager.h"
#include "orv/Memory.h"

namespace ORV {

namespace CTI = CameraTransformInput;

CObject3d* CFirstPersonCamera::Create() { return GMemNew<CFirstPersonCamera>(gmem, __FILE__, __LINE__, __func__); }

bool CFirstPersonCamera::Initialize(CInputManager& input, const char* file) {
  if (input.FindActionMap(kActionMapName, 0) >= 0) input.UnloadActionMap(kActionMapName, 0);
  return file && input.LoadActionMap(file, kActionMapName, 0, 0);
}

bool CFirstPersonCamera::UpdateTransform(CInputManager& input, float elapsed) {
  const int32_t map = input.FindActionMap(kActionMapName, 0);
  if (map < 0) return false;
  const float dt = elapsed;
  const float handedness = GetCoordSystemType() == eCoordSystem_LeftHanded ? -1.0f : 1.0f;
  auto value = [&](const char* name) { return static_cast<float>(CTI::ActionValue(input, map, name)); };

  if (float v = value("CAM_MOVE_FORWARD")) m_vVelocity.z = v * dt * m_vVelocityScale.z;
  if (float v = value("CAM_MOVE_BACKWARD")) m_vVelocity.z = -v * dt * m_vVelocityScale.z;
  if (float v = value("CAM_MOVE_UP")) m_vVelocity.y = v * dt * m_vVelocityScale.y;
  if (float v = value("CAM_MOVE_DOWN")) m_vVelocity.y = -v * dt * m_vVelocityScale.y;
  if (float v = value("CAM_STRAFE_LEFT")) m_vVelocity.x = -v * dt * m_vVelocityScale.x * handedness;
  if (float v = value("CAM_STRAFE_RIGHT")) m_vVelocity.x = v * dt * m_vVelocityScale.x * handedness;

  // One toggle per press: the latch follows the action.
  const bool invert = value("CAM_INVERT_PITCH") != 0.0f;
  if (invert && !m_bInvertLatch) m_fPitchSign = -m_fPitchSign;
  m_bInvertLatch = invert;

  auto turn = [&](const char* name) -> float {
    const int32_t v = CTI::ActionValue(input, map, name);
    if (v == 0 || std::llabs(static_cast<int64_t>(v)) < m_iDeadZone) return 0.0f;
    return static_cast<float>(v);
  };
  const float yawUnit = dt * m_fYawSpeed * handedness;
  m_fYaw += turn("CAM_YAW") * yawUnit;
  m_fYaw += turn("CAM_YAW_RIGHT") * yawUnit;
  m_fYaw -= turn("CAM_YAW_LEFT") * yawUnit;
  const float pitchUnit = dt * m_fPitchSpeed;
  m_fPitch += turn("CAM_PITCH") * pitchUnit;
  m_fPitch += turn("CAM_PITCH_DOWN") * pitchUnit * m_fPitchSign;
  m_fPitch -= turn("CAM_PITCH_UP") * pitchUnit * m_fPitchSign;

  CFirstPersonCameraTransform::WrapAngles(m_fYaw, m_fPitch);
  const GQuaternion orientation = CFirstPersonCameraTransform::OrientationFromAngles(m_fYaw, m_fPitch);
  GVector3 up(0.0f, 1.0f, 0.0f), forward(0.0f, 0.0f, 1.0f), move(m_vVelocity);
  up.Transform(orientation);
  forward.Transform(orientation);
  move.Transform(orientation);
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
  m_fYaw = std::atan2(n.x, n.z) * kRadToDeg;
  const float sine = -n.y;
  if (sine < -0.9999f)
    m_fPitch = -90.0f;
  else if (sine > 0.9999f)
    m_fPitch = 90.0f;
  else
    m_fPitch = std::asin(sine) * kRadToDeg;
}

}  // namespace ORV
