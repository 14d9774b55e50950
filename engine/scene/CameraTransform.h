// ORV::CCameraTransform: the base of the controllers that move a camera
// (a CCameraEX) from the player's input actions. It keeps the action map it
// reads, an active flag whose changes it reports to the controller, and the
// transform mode and modifier. The controllers read the input manager, so
// they and the loading of their action maps live with it in the runtime.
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
  // Finds the action map (mapName, or "CameraTransformActions" when null)
  // among the loaded maps of player 0, else loads it from file for player 0
  // and device 0; true when the map is there afterwards.
  virtual bool Initialize(CInputManager& input, const char* file, const char* mapName) = 0;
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
  bool IsUpdated() const { return m_bUpdated; }
  int32_t GetActionMapIndex() const { return m_iActionMapIndex; }
  const TString<char>& GetActionMapName() const { return m_sActionMapName; }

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
