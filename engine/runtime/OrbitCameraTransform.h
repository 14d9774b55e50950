// ORV::COrbitCameraTransform: the orbit camera controller, a virtual
// trackball. Dragging with the button held turns the camera around its
// target point (or a target object's position), the zoom action moves it
// nearer or farther, and the wheel steps the optical zoom.
#pragma once

#include "engine/scene/CameraTransform.h"
#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"

namespace ORV {

class CObject3d;

class ORV_API COrbitCameraTransform : public CCameraTransform {
 public:
  COrbitCameraTransform();

  bool Initialize(CInputManager& input, const char* file, const char* mapName) override;
  bool Update(CCameraEX& camera, CInputManager& input, float elapsed) override;
  void FrameMove(CCameraEX& camera, float elapsed) override;
  // Identity orientation, no drag, radius 10, and a refresh on the next
  // update.
  void Reset() override;
  // A controller made inactive ends its drag.
  void OnActivationChanged() override;

  // The trackball's window on the screen.
  void SetOffset(int32_t x, int32_t y) {
    m_iOffsetX = x;
    m_iOffsetY = y;
  }
  void SetWindow(int32_t width, int32_t height, float radius);
  void SetTarget(const GVector3& point);
  // Not referenced: the caller keeps the object alive while it is the target.
  void SetTarget(const CObject3d* object);
  const GVector3& GetTarget() const { return m_vTarget; }
  const CObject3d* GetObjectTarget() const { return m_poTarget; }
  void SetScalers(float a, float b) {
    m_afScalers[0] = a;
    m_afScalers[1] = b;
  }
  void GetScalers(float& a, float& b) const {
    a = m_afScalers[0];
    b = m_afScalers[1];
  }
  void SetZoomStep(float step) { m_fZoomStep = step; }
  float GetRadius() const { return m_fRadius; }
  bool IsBeingDragged() const { return m_bDragging; }
  const GQuaternion& GetQuaternion() const { return m_qNow; }
  void SetQuaternion(const GQuaternion& q) { m_qNow = q; }
  const GMatrix& GetRotationMatrix();

  // The trackball's drag: begins only inside the window.
  bool OnBegin(int32_t x, int32_t y);
  bool OnMove(int32_t x, int32_t y);
  void OnEnd() { m_bDragging = false; }
  // The point of the unit ball under a screen position.
  GVector3 ScreenToVector(float screenX, float screenY) const;

 private:
  int32_t m_iOffsetX = 0;
  int32_t m_iOffsetY = 0;
  int32_t m_iWidth = 800;
  int32_t m_iHeight = 600;
  float m_fRadius = 0.9f;
  GMatrix m_mRotation{IdentityFlag};
  float m_fHalfWidth = 400.0f;
  float m_fHalfHeight = 300.0f;
  float m_afScalers[2] = {1.0f, 1.0f};
  float m_fZoomStep = 0.001f;
  bool m_bDragging = false;
  GVector3 m_vDownPoint{0.0f, 0.0f, 0.0f};
  GVector3 m_vCurrentPoint{0.0f, 0.0f, 0.0f};
  GQuaternion m_qDown{0.0f, 0.0f, 0.0f, 1.0f};
  GQuaternion m_qNow{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t m_iLastX = 0;
  int32_t m_iLastY = 0;
  GVector3 m_vTarget{0.0f, 0.0f, 0.0f};
  const CObject3d* m_poTarget = nullptr;
};

}  // namespace ORV
