// ORV::CFirstPersonCameraTransform: the first-person camera controller.
// Movement actions set camera-space velocities that persist and decay by
// friction; turn actions accumulate yaw and pitch in degrees. Each update
// places the camera object at its position plus the turned velocity,
// looking along the turned forward axis, and hands its world matrix to the
// optical camera. It does not test its active flag: the camera object
// does before calling it.
#pragma once

#include "engine/scene/CameraTransform.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"

namespace ORV {

class ORV_API CFirstPersonCameraTransform : public CCameraTransform {
 public:
  CFirstPersonCameraTransform() {}

  bool Initialize(CInputManager& input, const char* file, const char* mapName) override;
  // False without an action map (or without an optical camera to place).
  bool Update(CCameraEX& camera, CInputManager& input, float elapsed) override;
  void FrameMove(CCameraEX& camera, float elapsed) override;
  void Reset() override {}
  void OnActivationChanged() override {}

  // Per-component input scale (x strafe, y up, z forward) and the turn
  // speeds in degrees per second per unit of input.
  void SetVelocityScale(const GVector3& scale, float yawSpeed, float pitchSpeed) {
    m_vVelocityScale = scale;
    m_fYawSpeed = yawSpeed;
    m_fPitchSpeed = pitchSpeed;
  }
  void SetVelocityFriction(const GVector3& friction) { m_vVelocityFriction = friction; }
  void SetDeadZone(int32_t deadZone) { m_iDeadZone = deadZone; }
  void SetVelocity(const GVector3& velocity) { m_vVelocity = velocity; }
  void SetAngles(float yaw, float pitch) {
    m_fYaw = yaw;
    m_fPitch = pitch;
  }
  const GVector3& GetVelocity() const { return m_vVelocity; }
  const GVector3& GetPosition() const { return m_vPosition; }
  const GVector3& GetLookAt() const { return m_vLookAt; }
  float GetYaw() const { return m_fYaw; }
  float GetPitch() const { return m_fPitch; }

  // Shared with the first-person camera: one wrap of each angle into
  // (-360, 360], the orientation of yaw (about Y) after pitch (about X),
  // and friction that brings each velocity component toward 0 without
  // changing its sign.
  static void WrapAngles(float& yaw, float& pitch);
  static GQuaternion OrientationFromAngles(float yawDegrees, float pitchDegrees);
  static void ApplyFriction(GVector3& velocity, const GVector3& friction, float elapsed);

 private:
  GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  GVector3 m_vLookAt{0.0f, 0.0f, 0.1f};
  GVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
  GVector3 m_vVelocityFriction{100.0f, 100.5f, 100.0f};
  GVector3 m_vVelocityScale{1.0f, 1.0f, 1.0f};
  float m_fYaw = 0.0f;
  float m_fPitch = 0.0f;
  float m_fYawSpeed = 1.0f;
  float m_fPitchSpeed = 1.0f;
  int32_t m_iDeadZone = 0;
};

}  // namespace ORV
