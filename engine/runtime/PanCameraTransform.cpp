/*
 * Slides a camera without turning it, from held keys or a mouse drag. Update gathers the movement
 * in m_vPanInput, scales it, and has FrameMove apply it; mode bit 1 allows the move and bit 8 the
 * optical zoom. PanPoint stands apart and moves a point by a screen offset.
 */
#include "engine/runtime/PanCameraTransform.h"

#include <cmath>

#include "engine/runtime/CameraTransformInput.h"
#include "engine/scene/CameraEX.h"

namespace ORV {

namespace CTI = CameraTransformInput;

bool CPanCameraTransform::Initialize(CInputManager& input, const char* file, const char* mapName) {
  return CTI::FindOrLoadActionMap(input, file, mapName, m_sActionMapName, m_iActionMapIndex);
}

bool CPanCameraTransform::Update(CCameraEX& camera, CInputManager& input, float elapsed) {
  m_bUpdated = false;
  // Cleared before the early returns, so GetPanInput reports no stale movement from an inactive or
  // failed update.
  m_vPanInput = GVector3(0.0f, 0.0f, 0.0f);
  if (!m_bActive) return true;
  if (!camera.GetOpticalCamera() || m_iActionMapIndex < 0) return false;
  const int32_t map = m_iActionMapIndex;
  const int32_t mode = m_eTransformMode;
  if (mode & 8) CTI::ApplyZoomStep(camera, input, map, m_fZoomStep);

  GVector3& pan = m_vPanInput;
  pan = CTI::KeyTranslation(camera, input, map);

  if (m_eTransformModifier != 0) {
    const CTI::SMouseDrag drag = CTI::ReadMouseDrag(input, map);
    // A drag replaces the key movement instead of adding to it.
    if (drag.magnitude > 0) pan = GVector3(0.0f, 0.0f, 0.0f);
    const float d = static_cast<float>(drag.magnitude) * static_cast<float>(drag.sign);
    if (mode & 1)
      pan += CTI::ModifierAxis(camera, m_eTransformModifier) * d;
    else if ((mode & 8) && drag.magnitude > 0)
      camera.SetOpticalZoom(camera.GetOpticalZoom() + m_fZoomStep * static_cast<float>(-drag.sign));
  }

  if (pan != GVector3(0.0f, 0.0f, 0.0f)) {
    // Only the direction of the input counts, so diagonal keys are no faster: (3, 0, 4) with
    // scaler 2 becomes (1.2, 0, 1.6).
    pan = CTI::NormalizedOrZero(pan) * m_fPanScaler;
    m_bUpdated = true;
  }
  if (m_bUpdated || m_bRefreshRequested) {
    m_bRefreshRequested = false;
    FrameMove(camera, elapsed);
  }
  return true;
}

void CPanCameraTransform::FrameMove(CCameraEX& camera, float /*elapsed*/) {
  if (!(m_eTransformMode & 1)) return;
  const GMatrix world = camera.GetWorldMatrix();
  const GVector3 forward = CTI::NormalizedOrZero(world.GetZAxis());
  const GVector3 eye = world.GetTranslation() + m_vPanInput;
  // Looking from the moved eye along the old forward axis keeps the orientation. On a plain
  // refresh the pan is zero and this just rewrites the pose.
  camera.LookAtWorld(eye, eye + forward, world.GetYAxis());
  if (CCamera* optical = camera.GetOpticalCamera()) optical->SetLocalMatrix(camera.GetWorldMatrix());
}

GVector3 CPanCameraTransform::PanPoint(const GVector3& point, const GVector2& screenOffset,
                                       const CCameraEX& camera) const {
  GVector2 screen;
  if (!camera.ProjectPoint(point, screen)) return point;
  screen += screenOffset;
  GVector3 origin, direction;
  if (!camera.BackprojectPoint(screen, origin, direction)) return point;
  const GVector3 normal = CTI::NormalizedOrZero(camera.GetWorldMatrix().GetZAxis());
  // Meets the ray with the plane through point. With origin 0, normal (0, 0, 1), point (0, 0, 10)
  // and direction (0.6, 0, 0.8), t is 10 / 0.8 = 12.5 and the result (7.5, 0, 10).
  const float denominator = normal * direction;
  // A ray almost parallel to the plane would send the point extremely far away.
  if (std::fabs(denominator) < 1e-12f) return point;
  const float t = (normal * (point - origin)) / denominator;
  if (!std::isfinite(t)) return point;
  return origin + direction * t;
}

}  // namespace ORV
