/*
 * Ties a camera to the controller that moves it and answers optical queries through that camera.
 * Both are held by reference count, and UpdateCameraTransform does nothing until the two are
 * present.
 */
#include "engine/scene/CameraEX.h"

#include "orv/GPlane.h"

namespace ORV {

CCameraEX::~CCameraEX() {
  ReleaseAndClear(m_poTransform);
  ReleaseAndClear(m_poOpticalCamera);
}

void CCameraEX::SetOpticalCamera(CCamera* camera) {
  if (camera == m_poOpticalCamera) return;
  m_bReady = false;
  if (camera) camera->AddRef();
  if (CCamera* old = m_poOpticalCamera) {
    // Cleared before the release, so that nothing run by it finds the old camera here. The zoom is
    // taken out first, since the old camera may live on elsewhere.
    m_poOpticalCamera = nullptr;
    old->ResetOpticalZoom();
    old->Release();
  }
  m_poOpticalCamera = camera;
  m_bReady = m_poOpticalCamera && m_poTransform;
}

void CCameraEX::SetTransform(CCameraTransform* transform) {
  if (transform == m_poTransform) return;
  m_bReady = false;
  if (transform) transform->AddRef();
  ReleaseAndClear(m_poTransform);
  m_poTransform = transform;
  if (m_poOpticalCamera && m_poTransform) {
    m_bReady = true;
    if (!m_poTransform->GetIsActive()) m_poTransform->SetIsActive(true);
  }
}

void CCameraEX::UpdateCameraTransform(CInputManager& input, float elapsed) {
  if (m_poTransform && m_poOpticalCamera && m_bReady && m_poTransform->GetIsActive())
    m_poTransform->Update(*this, input, elapsed);
}

const GMatrix& CCameraEX::GetViewMatrix() const {
  // Static, because a reference is returned and must outlive the call.
  static const GMatrix s_mIdentity(IdentityFlag);
  return m_poOpticalCamera ? m_poOpticalCamera->GetViewMatrix() : s_mIdentity;
}

float CCameraEX::GetScreenScaleFactor(const GVector3& point) const {
  if (!m_poOpticalCamera) return 0.0f;
  const SViewport& viewport = m_poOpticalCamera->GetViewport();
  GVector3 p0, d0, p1, d1;
  if (!m_poOpticalCamera->BackprojectPoint(GVector2(static_cast<float>(viewport.x), 0.0f), p0, d0)) return 0.0f;
  const float right = static_cast<float>(static_cast<unsigned>(viewport.x) + viewport.width);
  if (!m_poOpticalCamera->BackprojectPoint(GVector2(right, 0.0f), p1, d1)) return 0.0f;
  // The rays through the left and right viewport edges are cut with the plane through point that
  // is perpendicular to this object's Z axis. Hits 16 apart at an aspect ratio of 2 give 8.
  const GPlane plane(point, GetWorldMatrix().GetZAxis());
  GVector3 a, b;
  if (!plane.GetLineIntersection(a, p0, p0 + d0) || !plane.GetLineIntersection(b, p1, p1 + d1)) return 1.0f;
  return (b - a).Length() / m_poOpticalCamera->GetFrustumAspectRatio();
}

}  // namespace ORV
