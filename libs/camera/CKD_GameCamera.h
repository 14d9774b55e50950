// CKD_GameCamera: the base of the cameras that ride with the player's bike.
// It adds the camera mode the game's view switching reads, and per-bike-
// model overrides: a list of (model name hash, complete record of the same
// camera class) whose matching record is used in place of the camera's own.
#pragma once

#include <cstdint>

#include "libs/camera/CKD_Camera.h"

namespace cameralib {

struct SKD_CameraData;

class CKD_GameCamera : public CKD_Camera {
 public:
  struct SKD_ModelParams {
    uint32_t m_piModelNameHash = 0;
    CKD_Camera::SKD_Params* m_psParams = nullptr;
  };
  struct SKD_Params : CKD_Camera::SKD_Params {
    SKD_ModelParams* m_psModelParams = nullptr;
    uint32_t m_uiModelParamsCount = 0;
    int32_t m_eMode = MODE_NONE;
  };

  int32_t GetMode() const override {
    return m_pParams ? static_cast<const SKD_Params*>(m_pParams)->m_eMode : MODE_NONE;
  }

  // The record in force for the frame's bike model.
  const SKD_Params* EffectiveParams(const SKD_CameraData& d) const;
  // The common field-of-view rule (strict: the classic camera's test).
  static float SpeedFov(float still, float max, float maxSpeed, float speed, bool strict);
};

}  // namespace cameralib
