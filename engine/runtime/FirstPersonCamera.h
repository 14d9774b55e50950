// ORV::CFirstPersonCamera: a camera with the first-person controller built
// in, driven by the action map "FPSCameraActions" (the game's free debug
// camera). Movement actions set velocities that decay by friction, turn
// actions accumulate yaw and pitch in degrees, and "CAM_INVERT_PITCH"
// flips the pitch direction once per press.
#pragma once

#include "engine/scene/Camera.h"
#include "orv/GVector.h"

namespace ORV {

class CInputManager;

class ORV_API CFirstPersonCamera : public CCamera {
 public:
  static constexpr const char* kActionMapName = "FPSCameraActions";

  CFirstPersonCamera() {}
  unsigned GetClassId() const override { return ClassId::CFirstPersonCamera; }
  // A new camera with one reference, or null without memory.
  static CObject3d* Create();

  // Loads "FPSCameraActions" from file for player 0 and device 0, after
  // unloading a map of that name already there. False when it fails.
  virtual bool Initialize(CInputManager& input, const char* file);
  // Reads the actions and moves the camera; false while the map is not
  // loaded (it is looked up on every call).
  virtual bool UpdateTransform(CInputManager& input, float elapsed);

  // Places the camera and takes yaw and pitch from its new forward axis.
  void LookAt(const GVector3& eye, const GVector3& target, const GVector3& up);
  void SetVelocityScale(const GVector3& scale, float yawSpeed, float pitchSpeed) {
    m_vVelocityScale = scale;
    m_fYawSpeed = yawSpeed;
    m_fPitchSpeed = pitchSpeed;
  }
  void SetVelocityFriction(const GVector3& friction) { m_vVelocityFriction = friction; }
  void SetDeadZone(int32_t deadZone) { m_iDeadZone = deadZone; }

  const GVector3& GetPosition() const { return m_vPosition; }
  const GVector3& GetLookAtPoint() const { return m_vLookAt; }
  const GVector3& GetVelocity() const { return m_vVelocity; }
  float GetYaw() const { return m_fYaw; }
  float GetPitch() const { return m_fPitch; }
  float GetPitchSign() const { return m_fPitchSign; }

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
  float m_fPitchSign = 1.0f;
  bool m_bInvertLatch = false;
  int32_t m_iDeadZone = 0;
};

}  // namespace ORV
