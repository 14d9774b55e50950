// ORV::CCameraTransform: the base of the controllers that move a camera
// (a CCameraEX) from the player's input actions. It keeps the action map it
// reads, an active flag whose changes it reports to the controller, and the
// transform mode and modifier. The controllers and the loading of their
// action maps come with the camera controllers themselves.
#pragma once

#include <cstdint>

#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class CCameraEX;
class CInputManager;

// Bit 0 translation, bit 1 rotation, bit 3 zoom.
enum eCameraTransformTransformType : int32_t { eCameraTransform_All = 255 };
// 0 ignores mouse drags; 4, 32 or 256 pick the axis drags drive.
enum eCameraTransformModifier : int32_t { eCameraTransformModifier_None = 0 };

class ORV_API CCameraTransform : public Object {
 public:
  // Reads the actions and moves the camera; true when something changed.
  virtual bool Update(CCameraEX& camera, CInputManager& input, float elapsed) = 0;
  virtual void FrameMove(CCameraEX& camera, float elapsed) = 0;
  virtual void Reset() = 0;
  virtual void OnActivationChanged() = 0;

  bool GetIsActive() const { return m_bActive; }
  // Reports a change of the flag (only a change) to the controller.
  void SetIsActive(bool active) {
    if (active == m_bActive) return;
    m_bActive = active;
    OnActivationChanged();
  }
  eCameraTransformTransformType GetTransformMode() const { return m_eTransformMode; }
  void SetTransformMode(eCameraTransformTransformType mode) { m_eTransformMode = mode; }
  eCameraTransformModifier GetTransformModifier() const { return m_eTransformModifier; }
  void SetTransformModifier(eCameraTransformModifier modifier) { m_eTransformModifier = modifier; }

 protected:
  CCameraTransform() {}

  TString<char> m_sActionMapName;
  int32_t m_iActionMapIndex = -1;
  bool m_bActive = false;
  bool m_bUpdated = false;
  bool m_bRefreshRequested = false;
  eCameraTransformTransformType m_eTransformMode = eCameraTransform_All;
  eCameraTransformModifier m_eTransformModifier = eCameraTransformModifier_None;
};

}  // namespace ORV
