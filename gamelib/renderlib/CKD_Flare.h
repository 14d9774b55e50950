// RenderLib::CKD_Flare: the sun-flare settings and the state the flare
// section reads (effect, frame time, occlusion flag), and
// RenderLib::CKD_MT_Flare, its double-buffered holder. Nothing in the game
// creates a flare object yet: the race writes one only when it exists, and
// the flare section is registered but never bound.
#pragma once

#include <cstdint>

#include "engine/anim/AFX_EffectBased_Flare.h"
#include "gamelib/renderlib/CKD_AbstractAfx.h"
#include "orv/GVector.h"

namespace RenderLib {

class CKD_Flare {
 public:
  struct SKD_Configuration {
    bool m_bGlowActive;
    bool m_bFlaresActive;
    float m_fFadeTime;
    float m_fOccluderSize;
    ORV::GVector3 m_vSunOffset;
    void SetDefaults() {
      m_bGlowActive = false;
      m_bFlaresActive = false;
      m_fFadeTime = 3.0f;
      m_fOccluderSize = 0.03f;
      m_vSunOffset = ORV::GVector3(0.0f, 200.0f, -1026.0f);
    }
  };

  CKD_Flare() { m_oConfig.SetDefaults(); }
  void Update(const ORV::CCamera*, float) {}
  // The effect's own pass, switched by the glow and flare settings (the
  // occlusion pass is the section's).
  void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) {
    ORV::AFX_EffectBased_Flare* fx = m_pEffect.Get();
    if (!fx || !device) return;
    fx->SetEnabled(m_oConfig.m_bGlowActive || m_oConfig.m_bFlaresActive);
    if (fx->GetEnabled()) fx->Render(device, camera, 0);
  }

  ORV::AFX_EffectBased_Flare* GetEffect() const { return m_pEffect.Get(); }
  void SetEffect(ORV::AFX_EffectBased_Flare* effect) { m_pEffect.Set(effect); }

  SKD_Configuration m_oConfig;
  ORV::GVector3 m_vSunPosition{0.0f, 0.0f, 0.0f};
  bool m_bChanged = false;
  float m_fFrameTime = 0.0f;
  bool m_bOcclusion = false;

 private:
  TKD_AfxRef<ORV::AFX_EffectBased_Flare> m_pEffect;
};

class CKD_MT_Flare : public TKD_MT_Afx<CKD_Flare> {
 public:
  void SetParameters(const CKD_Flare::SKD_Configuration& config) {
    UpdateSide().m_bChanged = true;
    UpdateSide().m_oConfig = config;
  }
  void SetSunPosition(const ORV::GVector3& position) { UpdateSide().m_vSunPosition = position; }
};

}  // namespace RenderLib
