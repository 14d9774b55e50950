/*
 * Turns mouse drags into an orientation quaternion and zoom input into a distance, then places the
 * camera from both. Update reads the actions, drives OnBegin, OnMove and OnEnd, and calls
 * FrameMove when something changed or a refresh was asked for. During a drag, m_qDown and
 * m_vDownPoint stay fixed while m_qNow follows the pointer. Initialize must have found an action
 * map, or an active controller's Update fails.
 */
#include "engine/runtime/OrbitCameraTransform.h"

#include <cfloat>
#include <cmath>

#include "engine/runtime/CameraTransformInput.h"
#include "engine/scene/CameraEX.h"
#include "engine/scene/Object3d.h"

namespace ORV {

namespace CTI = CameraTransformInput;

namespace {
constexpr float kOrbitTargetRadius = 10.0f;
// Keeps the eye off the target. At radius 0 there would be no view direction, and the proportional
// zoom step could not grow the radius again.
constexpr float kOrbitMinRadius = 0.01f;
}  // namespace

COrbitCameraTransform::COrbitCameraTransform() {
  Reset();
  // Set after Reset, which leaves the radius at 10.
  m_fRadius = 0.9f;
}

bool COrbitCameraTransform::Initialize(CInputManager& input, const char* file, const char* mapName) {
  return CTI::FindOrLoadActionMap(input, file, mapName, m_sActionMapName, m_iActionMapIndex);
}

void COrbitCameraTransform::Reset() {
  m_qDown = m_qNow = GQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
  m_mRotation = GMatrix(IdentityFlag);
  m_bDragging = false;
  m_bRefreshRequested = true;
  m_fRadius = kOrbitTargetRadius;
}

void COrbitCameraTransform::OnActivationChanged() {
  if (!m_bActive) OnEnd();
}

void COrbitCameraTransform::SetWindow(int32_t width, int32_t height, float radius) {
  m_iWidth = width;
  m_iHeight = height;
  m_fRadius = radius;
  m_fHalfWidth = static_cast<float>(width) / 2.0f;
  m_fHalfHeight = static_cast<float>(height) / 2.0f;
}

void COrbitCameraTransform::SetTarget(const GVector3& point) {
  // While an object target is set, FrameMove replaces this point with the object's position.
  m_vTarget = point;
  m_fRadius = kOrbitTargetRadius;
}

void COrbitCameraTransform::SetTarget(const CObject3d* object) {
  m_poTarget = object;
  if (object) m_fRadius = kOrbitTargetRadius;
}

const GMatrix& COrbitCameraTransform::GetRotationMatrix() {
  // Rebuilt from the quaternion at each call, so it is right after OnMove or SetQuaternion even
  // before the next FrameMove.
  m_qNow.ToMatrix(m_mRotation);
  return m_mRotation;
}

GVector3 COrbitCameraTransform::ScreenToVector(float screenX, float screenY) const {
  // A window of less than two pixels would divide by zero: count it as
  // two.
  const int32_t hw = m_iWidth / 2 > 0 ? m_iWidth / 2 : 1;
  const int32_t hh = m_iHeight / 2 > 0 ? m_iHeight / 2 : 1;
  // Maps the window to -1..1 with x mirrored. In an 800 by 600 window at offset 0, the centre
  // (400, 300) gives (0, 0, 1) and (600, 300) gives (-0.5, 0, 0.87).
  const float x = -(screenX - static_cast<float>(m_iOffsetX) - static_cast<float>(hw)) / static_cast<float>(hw);
  const float y = (screenY - static_cast<float>(m_iOffsetY) - static_cast<float>(hh)) / static_cast<float>(hh);
  const float mag = x * x + y * y;
  // Outside the ball the point is pulled to its rim, so the result has unit length everywhere.
  if (mag > 1.0f) {
    const float scale = 1.0f / std::sqrt(mag);
    return GVector3(x * scale, y * scale, 0.0f);
  }
  return GVector3(x, y, std::sqrt(1.0f - mag));
}

bool COrbitCameraTransform::OnBegin(int32_t x, int32_t y) {
  // 64-bit sums keep offset plus size from overflowing. The right and bottom edges are outside: a
  // width of 800 at offset 0 accepts 0 to 799.
  const int64_t left = m_iOffsetX, top = m_iOffsetY;
  if (x < left || x >= left + m_iWidth || y < top || y >= top + m_iHeight) return false;
  m_bDragging = true;
  m_qDown = m_qNow;
  m_vDownPoint = ScreenToVector(static_cast<float>(x), static_cast<float>(y));
  return true;
}

bool COrbitCameraTransform::OnMove(int32_t x, int32_t y) {
  if (!m_bDragging) return false;
  m_vCurrentPoint = ScreenToVector(static_cast<float>(x), static_cast<float>(y));
  const GVector3 axis = m_vDownPoint ^ m_vCurrentPoint;
  // Cross and dot product of two unit vectors make a unit quaternion that turns by twice the angle
  // between them: points 45 degrees apart turn the view by 90.
  const GQuaternion between(axis.x, axis.y, axis.z, m_vDownPoint * m_vCurrentPoint);
  // The orientation at the drag's start, then the turn between the points.
  m_qNow = between * m_qDown;
  return true;
}

bool COrbitCameraTransform::Update(CCameraEX& camera, CInputManager& input, float elapsed) {
  if (!m_bActive) return true;
  if (!camera.GetOpticalCamera() || m_iActionMapIndex < 0) return false;
  const int32_t map = m_iActionMapIndex;
  CTI::ApplyZoomStep(camera, input, map, m_fZoomStep);

  bool changed = false;
  int32_t button = 0;
  const bool hasButton = CTI::ReadAction(input, map, "BUTTON_DOWN", button);
  int32_t sx = 0, sy = 0;
  const bool hasX = CTI::ReadAction(input, map, "SCREEN_X", sx);
  const bool hasY = CTI::ReadAction(input, map, "SCREEN_Y", sy);
  if (m_bDragging && hasButton) {
    if (button != 0) {
      // An axis that reports nothing keeps its last position, so movement along one axis alone
      // still works.
      if (hasX) m_iLastX = sx;
      if (hasY) m_iLastY = sy;
      changed = (hasX || hasY) && OnMove(m_iLastX, m_iLastY);
    } else {
      OnEnd();
    }
  }
  // Tried at each update while the button is held, so a press outside the window starts its drag
  // once the pointer enters.
  if (!m_bDragging && hasButton && button != 0) {
    if (hasX) m_iLastX = sx;
    if (hasY) m_iLastY = sy;
    if (hasX || hasY) changed = OnBegin(m_iLastX, m_iLastY);
  }
  if (int32_t g = CTI::ActionValue(input, map, "ZOOM")) {
    // 120 units change the radius by a tenth: from 10, an input of 120 gives 9 and -120 gives 11.
    float radius = m_fRadius - m_fRadius * (static_cast<float>(g) / 120.0f) * 0.1f;
    // Written as a negated comparison so that a NaN radius also falls back to the minimum.
    if (!(radius >= kOrbitMinRadius)) radius = kOrbitMinRadius;
    if (radius > FLT_MAX) radius = FLT_MAX;
    m_fRadius = radius;
    changed = true;
  }
  m_bUpdated = changed;
  if (changed || m_bRefreshRequested) {
    m_bRefreshRequested = false;
    FrameMove(camera, elapsed);
  }
  return true;
}

void COrbitCameraTransform::FrameMove(CCameraEX& camera, float /*elapsed*/) {
  m_qNow.ToMatrix(m_mRotation);
  // The trackball turns the scene in front of the viewer, so the camera's own axes take the
  // inverse turn.
  GMatrix inverse;
  if (!m_mRotation.GetInverse(inverse)) inverse = GMatrix(IdentityFlag);
  GVector3 up(0.0f, 1.0f, 0.0f), direction(0.0f, 0.0f, 1.0f);
  up.TransformNormal(inverse);
  direction.TransformNormal(inverse);
  if (m_poTarget) m_vTarget = m_poTarget->GetWorldMatrix().GetTranslation();
  // The camera object holds the offset from the target, and the optical camera gets the full
  // position. Unturned, at radius 10 with target (5, 0, 0) and no parent, these are (0, 0, -10)
  // and (5, 0, -10).
  camera.SetTranslation(direction * -m_fRadius);
  if (CCamera* optical = camera.GetOpticalCamera())
    optical->LookAtWorld(m_vTarget + camera.GetWorldMatrix().GetTranslation(), m_vTarget, up);
}

}  // namespace ORV
