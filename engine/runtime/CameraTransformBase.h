// ORV::CCameraTransformBase: the free-fly camera controller. Held keys move
// the camera along its own axes by a fixed step per update (whatever the
// frame time), yaw and pitch actions turn it, the wheel zooms the optical
// camera, and a mouse drag, when a modifier picks an axis, replaces the
// keys for that update.
#pragma once

#include "engine/scene/CameraTransform.h"
#include "orv/GVector.h"

namespace ORV {

class ORV_API CCameraTransformBase : public CCameraTransform {
 public:
  CCameraTransformBase() {}

  bool Initialize(CInputManager& input, const char* file, const char* mapName) override;
  bool Update(CCameraEX& camera, CInputManager& input, float elapsed) override;
  void FrameMove(CCameraEX& camera, float elapsed) override;
  // Clears invert pitch and sets both scalers back to 1.
  void Reset() override;
  void OnActivationChanged() override {}

  void SetScalers(float translation, float rotation) {
    m_fTranslationScaler = translation;
    m_fRotationScaler = rotation;
  }
  void GetScalers(float& translation, float& rotation) const {
    translation = m_fTranslationScaler;
    rotation = m_fRotationScaler;
  }
  void SetZoomStep(float step) { m_fZoomStep = step; }
  bool GetInvertPitch() const { return m_bInvertPitch; }
  void SetInvertPitch(bool invert) { m_bInvertPitch = invert; }
  // axis 0 pitch (X), 1 yaw (Y), 2 roll (Z).
  void EnableRotationAxis(int axis, bool enable) {
    if (axis >= 0 && axis < 3) m_abRotationAxis[axis] = enable;
  }
  const GVector3& GetTranslationInput() const { return m_vTranslationInput; }
  float GetPitchInput() const { return m_fPitchInput; }
  float GetYawInput() const { return m_fYawInput; }
  float GetRollInput() const { return m_fRollInput; }

 private:
  float m_fTranslationScaler = 1.0f;
  float m_fRotationScaler = 1.0f;
  float m_fZoomStep = 0.001f;
  GVector3 m_vTranslationInput{0.0f, 0.0f, 0.0f};
  float m_fPitchInput = 0.0f;
  float m_fYawInput = 0.0f;
  float m_fRollInput = 0.0f;
  bool m_bInvertPitch = false;
  bool m_abRotationAxis[3] = {true, true, false};
};

}  // namespace ORV
