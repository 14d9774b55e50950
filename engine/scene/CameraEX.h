// ORV::CCameraEX: a light camera object that holds an optical camera (a
// CCamera, one reference) and a camera transform (one reference) that moves
// it from input, and forwards the optical queries to the camera it holds.
// It is ready exactly while it holds both; replacing either clears ready
// first. Without an optical camera the queries answer 0 or false.
#pragma once

#include "engine/scene/Camera.h"
#include "engine/scene/CameraTransform.h"
#include "engine/scene/Object3d.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CCameraEX : public CObject3d {
 public:
  CCameraEX() {}
  ~CCameraEX() override;

  void SetOpticalCamera(CCamera* camera);
  void SetTransform(CCameraTransform* transform);
  CCamera* GetOpticalCamera() const { return m_poOpticalCamera; }
  CCameraTransform* GetTransform() const { return m_poTransform; }
  operator const CCamera*() const { return m_poOpticalCamera; }
  operator const CCameraTransform*() const { return m_poTransform; }
  bool IsReady() const { return m_bReady; }
  bool CanUpdate() const { return m_bReady && m_poOpticalCamera && m_poTransform; }
  // Runs the transform's update when ready and the transform is active.
  void UpdateCameraTransform(CInputManager& input, float elapsed);

  float GetOpticalZoom() const { return m_poOpticalCamera ? m_poOpticalCamera->GetOpticalZoom() : 0.0f; }
  float GetNearPlane() const { return m_poOpticalCamera ? m_poOpticalCamera->GetNearPlane() : 0.0f; }
  float GetFarPlane() const { return m_poOpticalCamera ? m_poOpticalCamera->GetFarPlane() : 0.0f; }
  float GetFrustumAspectRatio() const {
    return m_poOpticalCamera ? m_poOpticalCamera->GetFrustumAspectRatio() : 0.0f;
  }
  void SetOpticalZoom(float factor) {
    if (m_poOpticalCamera) m_poOpticalCamera->SetOpticalZoom(factor);
  }
  void SetOpticalZoom(float factor, float zNear) {
    if (m_poOpticalCamera) m_poOpticalCamera->SetOpticalZoom(factor, zNear);
  }
  void ResetOpticalZoom() {
    if (m_poOpticalCamera) m_poOpticalCamera->ResetOpticalZoom();
  }
  // The optical camera's view; an identity without one.
  const GMatrix& GetViewMatrix() const;
  bool ProjectPoint(const GVector3& point, GVector2& out) const {
    return m_poOpticalCamera && m_poOpticalCamera->ProjectPoint(point, out);
  }
  bool BackprojectPoint(const GVector2& screen, GVector3& point, GVector3& direction) const {
    return m_poOpticalCamera && m_poOpticalCamera->BackprojectPoint(screen, point, direction);
  }
  // The world width the viewport sees at the depth of point, divided by
  // the aspect ratio; 0 without a camera, 1 when the edges miss the plane.
  float GetScreenScaleFactor(const GVector3& point) const;

 private:
  CCamera* m_poOpticalCamera = nullptr;
  CCameraTransform* m_poTransform = nullptr;
  bool m_bReady = false;
};

}  // namespace ORV
