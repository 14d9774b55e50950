/*
 * Turns input actions into a camera move. Update gathers a translation and three angles from keys
 * and mouse drag, and calls FrameMove only when one of them is non-zero; zoom is applied directly
 * to the camera. FrameMove then builds the new position and orientation from the camera's world
 * matrix and passes the result to the optical camera.
 */
#include "engine/runtime/CameraTransformBase.h"

#include "engine/runtime/CameraTransformInput.h"
#include "engine/scene/CameraEX.h"
#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"

namespace ORV {

namespace CTI = CameraTransformInput;

bool CCameraTransformBase::Initialize(CInputManager& input, const char* file, const char* mapName) {
  return CTI::FindOrLoadActionMap(input, file, mapName, m_sActionMapName, m_iActionMapIndex);
}

// The zoom step, the enabled rotation axes and the last inputs are left as they are.
void CCameraTransformBase::Reset() {
  m_bInvertPitch = false;
  m_fTranslationScaler = 1.0f;
  m_fRotationScaler = 1.0f;
}

bool CCameraTransformBase::Update(CCameraEX& camera, CInputManager& input, float elapsed) {
  m_bUpdated = false;
  // An inactive controller is not an error. It returns before the inputs are cleared, so their
  // getters still give the last values.
  if (!m_bActive) return true;
  m_vTranslationInput = GVector3(0.0f, 0.0f, 0.0f);
  m_fPitchInput = m_fYawInput = m_fRollInput = 0.0f;
  if (!camera.GetOpticalCamera() || m_iActionMapIndex < 0) return false;
  const int32_t map = m_iActionMapIndex;
  const int32_t mode = m_eTransformMode;

  if (mode & 8) CTI::ApplyZoomStep(camera, input, map, m_fZoomStep);

  GVector3& t = m_vTranslationInput;
  t = CTI::KeyTranslation(camera, input, map);

  // Action values are hundredths of a radian before scaling: with a scaler of 1, a yaw value of 50
  // gives -0.5 and a pitch value of 50 gives 0.5.
  if (int32_t v = CTI::ActionValue(input, map, "CAM_YAW")) m_fYawInput = m_fRotationScaler * -static_cast<float>(v) / 100.0f;
  if (int32_t v = CTI::ActionValue(input, map, "CAM_PITCH")) m_fPitchInput = m_fRotationScaler * static_cast<float>(v) / 100.0f;

  if (m_eTransformModifier != 0) {
    const CTI::SMouseDrag drag = CTI::ReadMouseDrag(input, map);
    if (drag.magnitude > 0) {
      // The drag replaces the keys.
      t = GVector3(0.0f, 0.0f, 0.0f);
      m_fPitchInput = m_fYawInput = m_fRollInput = 0.0f;
    }
    const float d = static_cast<float>(drag.magnitude) * static_cast<float>(drag.sign);
    // Bit 1 is tested first, so a mode with bits 1 and 2 both set uses the drag to translate. Only
    // the direction of the drag counts here, because FrameMove normalizes the translation.
    if (mode & 1) {
      t += CTI::ModifierAxis(camera, m_eTransformModifier) * d;
    } else if (mode & 2) {
      const float angle = d * m_fRotationScaler / 100.0f;
      if (m_eTransformModifier == 4) m_fPitchInput = angle;
      if (m_eTransformModifier == 32) m_fYawInput = angle;
      if (m_eTransformModifier == 256) m_fRollInput = angle;
    } else if ((mode & 8) && drag.magnitude > 0) {
      // The drag's length is ignored: a negative drag adds one zoom step and a positive one takes
      // one away.
      camera.SetOpticalZoom(camera.GetOpticalZoom() + m_fZoomStep * static_cast<float>(-drag.sign));
    }
  }

  const GVector3 zero(0.0f, 0.0f, 0.0f);
  if (t != zero || GVector3(m_fPitchInput, m_fYawInput, m_fRollInput) != zero) {
    m_bUpdated = true;
    FrameMove(camera, elapsed);
  }
  return true;
}

void CCameraTransformBase::FrameMove(CCameraEX& camera, float /*elapsed*/) {
  CCamera* optical = camera.GetOpticalCamera();
  if (m_eTransformMode == 0 || !optical) return;
  const GMatrix world = camera.GetWorldMatrix();
  GQuaternion orientation(0.0f, 0.0f, 0.0f, 1.0f);
  GVector3 position = world.GetTranslation();
  world.GetSRT(nullptr, &orientation, nullptr);
  GVector3 forward = world.GetZAxis();
  GVector3 up = world.GetYAxis();

  if ((m_eTransformMode & 1) && m_vTranslationInput != GVector3(0.0f, 0.0f, 0.0f)) {
    GVector3 step = CTI::NormalizedOrZero(m_vTranslationInput) * m_fTranslationScaler;
    // Drops the whole step when it is longer than about 31623 units, the square root of 1e9.
    if (step.Length2() > 1e9f) step = GVector3(0.0f, 0.0f, 0.0f);
    // The optical camera keeps its zoom at 1 or more.
    const float zoom = optical->GetOpticalZoom() > 0.0f ? optical->GetOpticalZoom() : 1.0f;
    // A higher zoom makes the move finer: a scaler of 2 at zoom 4 moves the camera 0.5 units.
    position += step / zoom;
  }
  if (m_eTransformMode & 2) {
    // The flip is stored in the member, so GetPitchInput gives the inverted angle after the move.
    if (m_bInvertPitch) m_fPitchInput = -m_fPitchInput;
    const float pitch = m_abRotationAxis[0] ? m_fPitchInput : 0.0f;
    const float yaw = m_abRotationAxis[1] ? m_fYawInput : 0.0f;
    const float roll = m_abRotationAxis[2] ? m_fRollInput : 0.0f;
    GQuaternion q1, q2, q3;
    // Pitch and roll turn about the camera's own axes, but yaw turns about the world's Y axis,
    // which keeps the horizon level while looking around.
    q1.BuildRotationRad(CTI::NormalizedOrZero(world.GetXAxis()), pitch);
    q2.BuildRotationRad(GVector3(0.0f, 1.0f, 0.0f), yaw);
    q3.BuildRotationRad(CTI::NormalizedOrZero(world.GetZAxis()), roll);
    // The old orientation, then pitch, then yaw, then roll.
    orientation = q3 * q2 * q1 * orientation;
    GMatrix rotation;
    orientation.ToMatrix(rotation);
    forward = rotation.GetZAxis();
    up = rotation.GetYAxis();
  }
  forward = CTI::NormalizedOrZero(forward);
  up = CTI::NormalizedOrZero(up);
  camera.LookAtWorld(position, position + forward, up);
  // Must follow LookAtWorld, which sets the matrix copied here.
  optical->SetWorldMatrix(camera.GetWorldMatrix());
}

}  // namespace ORV
