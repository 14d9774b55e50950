// CKD_AfterEffectsConfig: one full set of after-effect settings, a value
// record. Every camera keeps four, one per after-effect context of the
// frame (0 in-game, 1 TV, 2 highlight, 3 replay), each its own copy.
#pragma once

#include "libs/camera/AfterEffectParams.h"

namespace cameralib {

struct CKD_AfterEffectsConfig {
  SKD_DropParams m_DropConfig;
  SKD_DofParams m_DOFConfig;
  SKD_FogParams m_FogConfig;
  SKD_BloomParams m_BloomConfig;
  SKD_MotionBlurParams m_MotionBlurConfig;
  SKD_FlareConfiguration m_FlareConfig;

  CKD_AfterEffectsConfig() { SetDefaults(); }
  void SetDefaults() {
    m_DropConfig.SetDefaults();
    m_DOFConfig.SetDefaults();
    m_FogConfig.SetDefaults();
    m_BloomConfig.SetDefaults();
    m_MotionBlurConfig.SetDefaults();
    m_FlareConfig.SetDefaults();
  }
};

}  // namespace cameralib
