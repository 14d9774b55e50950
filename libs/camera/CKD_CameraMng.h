// CKD_CameraMng: the root of a camera tree. It owns the frame's
// SKD_CameraData, runs the tree and its behaviours once per frame and turns
// the result into the engine camera's transform, projection and parent
// (UpdateEngineCamera). Listeners (IObject) hear the game's camera events.
#pragma once

#include "libs/camera/CKD_CameraSet.h"
#include "libs/camera/SKD_CameraData.h"
#include "libs/genericlib/IObject.h"

namespace ORV {
class CCamera;
}

namespace cameralib {

// What the game hands the manager each frame.
struct SKD_EngineCameraSetup {
  ORV::CCamera* m_pCamera = nullptr;
  float m_fDefaultNear = -1.0f;  // negative: none
  float m_fDefaultFar = -1.0f;
  float m_fReserved = 0.0f;
  float m_fUnscaledFrameTime = 0.0f;
  float m_fFrameTime = 0.0f;  // 0 while the game is paused
  float m_fAspect = 4.0f / 3.0f;
};

class CKD_CameraMng : public CKD_CameraSet, public IObject {
 public:
  // Clip distances when neither the frame nor the game gives one.
  static constexpr float kFallbackNear = 0.1f;
  static constexpr float kFallbackFar = 1000.0f;

  CKD_CameraMng();
  ~CKD_CameraMng() override;

  void Update(SKD_CameraData& d) override;
  void Build() override;

  // The per-frame entry point.
  void UpdateEngineCamera(const SKD_EngineCameraSetup& setup);

  SKD_CameraData& GetCameraData() { return m_oData; }
  const SKD_CameraData& GetCameraData() const { return m_oData; }

 protected:
  SKD_CameraData m_oData;
  uint8_t m_bLookingBackSeen = 0;
};

}  // namespace cameralib
