/*
 * Steers a camera object from an input action map. Update reads velocity and turn angles, and
 * FrameMove turns them into a world placement, copies that to the optical camera and applies
 * friction. The static helpers hold the angle and friction arithmetic and keep no state of their
 * own.
 */
#include "engine/runtime/FirstPersonCameraTransform.h"

#include "engine/runtime/CameraTransformInput.h"
#include "engine/scene/CameraEX.h"

namespace ORV {

namespace CTI = CameraTransformInput;

namespace {
constexpr float kFirstPersonDegToRad = 0.01745329238474369f;
}

void CFirstPersonCameraTransform::WrapAngles(float& yaw, float& pitch) {
  // At most one turn is removed per call: 370 becomes 10, 800 becomes 440, and exactly 360 stays.
  if (yaw > 360.0f) yaw -= 360.0f;
  if (yaw < -360.0f) yaw += 360.0f;
  if (pitch > 360.0f) pitch -= 360.0f;
  if (pitch < -360.0f) pitch += 360.0f;
}

GQuaternion CFirstPersonCameraTransform::OrientationFromAngles(float yawDegrees, float pitchDegrees) {
  GQuaternion yaw, pitch;
  yaw.BuildRotationRad(GVector3(0.0f, 1.0f, 0.0f), yawDegrees * kFirstPersonDegToRad);
  pitch.BuildRotationRad(GVector3(1.0f, 0.0f, 0.0f), pitchDegrees * kFirstPersonDegToRad);
  return yaw * pitch;
}

void CFirstPersonCameraTransform::ApplyFriction(GVector3& velocity, const GVector3& friction, float elapsed) {
  float* components[3] = {&velocity.x, &velocity.y, &velocity.z};
  const float rates[3] = {friction.x, friction.y, friction.z};
  for (int i = 0; i < 3; ++i) {
    float& v = *components[i];
    // With a rate of 100 and 0.005 seconds the step is 0.5, so 2 becomes 1.5, while 0.3 and -0.3
    // both become 0 instead of overshooting.
    const float step = elapsed * rates[i];
    if (v > 0.0f)
      v = v > step ? v - step : 0.0f;
    else if (v < 0.0f)
      v = -v > step ? v + step : 0.0f;
  }
}

bool CFirstPersonCameraTransform::Initialize(CInputManager& input, const char* file, const char* mapName) {
  return CTI::FindOrLoadActionMap(input, file, mapName, m_sActionMapName, m_iActionMapIndex);
}

bool CFirstPersonCameraTransform::Update(CCameraEX& camera, CInputManager& input, float elapsed) {
  // An early return skips FrameMove too, so the velocity neither moves the camera nor decays.
  if (m_iActionMapIndex < 0 || !camera.GetOpticalCamera()) return false;
  const int32_t map = m_iActionMapIndex;
  const float dt = elapsed;
  // Left-handed cameras strafe and turn the other way round.
  const float handedness = camera.GetOpticalCamera()->GetCoordSystemType() == eCoordSystem_LeftHanded ? -1.0f : 1.0f;
  CTI::ReadMoveVelocity(input, map, dt, m_vVelocityScale, handedness, m_vVelocity);
  // This controller has no pitch inversion: the sign stays 1.
  CTI::AddTurns(input, map, m_iDeadZone, dt * m_fYawSpeed * handedness, dt * m_fPitchSpeed, 1.0f, m_fYaw, m_fPitch);

  FrameMove(camera, elapsed);
  return true;
}

void CFirstPersonCameraTransform::FrameMove(CCameraEX& camera, float elapsed) {
  WrapAngles(m_fYaw, m_fPitch);
  const GQuaternion orientation = OrientationFromAngles(m_fYaw, m_fPitch);
  GVector3 up(0.0f, 1.0f, 0.0f), forward(0.0f, 0.0f, 1.0f), move(m_vVelocity);
  up.Transform(orientation);
  forward.Transform(orientation);
  move.Transform(orientation);

  // The start point is the camera object's current world position, not the stored m_vPosition, so
  // a camera moved from elsewhere carries on from its new place.
  m_vPosition = camera.GetWorldMatrix().GetTranslation() + move;
  m_vLookAt = m_vPosition + forward;
  camera.LookAtWorld(m_vPosition, m_vLookAt, up);
  // This must follow LookAtWorld, since it copies the world matrix that call has just set. The
  // optical camera is tested again because FrameMove can be called without Update.
  if (CCamera* optical = camera.GetOpticalCamera()) optical->SetLocalMatrix(camera.GetWorldMatrix());

  ApplyFriction(m_vVelocity, m_vVelocityFriction, elapsed);
}

}  // namespace ORV
