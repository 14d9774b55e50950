// RenderLib::CKD_Bloom: the controller of the bloom and colour look-up
// effect, and RenderLib::CKD_MT_Bloom, its double-buffered parameter object.
// The bloom section hands it the world's directional light: without one it
// draws nothing, because the look-up's gamma follows the light (brighter
// when the camera looks into the sun, CLUTGammaLight; along it,
// CLUTGammaNoLight).
#pragma once

#include <cstdint>

#include "engine/anim/AFX_EffectBased_Bloom.h"
#include "engine/scene/Object3d.h"
#include "gamelib/renderlib/CKD_AbstractAfx.h"

namespace RenderLib {

class CKD_Bloom : public CKD_AbstractAfx {
 public:
  struct SKD_Params {
    bool m_bEffectActive;
    bool m_bBloomEnable;
    bool m_bUserSourceEnabled;
    float m_fUserSourceMultiplier;  // kept; the effect has no use for it
    float m_BloomStart;
    float m_BloomExp;
    float m_BloomDesat;
    float m_BlurSize;
    float m_BlurStrength;
    bool m_bCLUTEnable;
    float m_fCLUTLuminosity;
    float m_fCLUTContrast;
    float m_fCLUTGammaLight;
    float m_fCLUTGammaNoLight;
    float m_fCLUTDesat;
    void SetDefaults();
  };

  CKD_Bloom() { m_oParams.SetDefaults(); }
  void Update(const ORV::CCamera*, float) override {}
  void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) override;
  // The parameters for this frame's camera set on the effect without
  // drawing; null when nothing is to be drawn (no light, no effect, off).
  ORV::AFX_EffectBased_Bloom* Prepare(const ORV::CCamera* camera);
  // The glow alone is asked for: a pass before the bloom can add it.
  bool IsGlowOnly() const {
    return m_oParams.m_bEffectActive && m_oParams.m_bBloomEnable && !m_oParams.m_bCLUTEnable &&
           !m_oParams.m_bUserSourceEnabled;
  }

  // Look-up gamma for the camera's forward axis and the light's direction.
  static float ComputeGamma(const SKD_Params& params, const ORV::GVector3& forward, const ORV::GVector3& light);

  ORV::AFX_EffectBased_Bloom* GetEffect() const { return m_pEffect.Get(); }
  void SetEffect(ORV::AFX_EffectBased_Bloom* effect) { m_pEffect.Set(effect); }
  ORV::CObject3d* GetLight() const { return m_pLight.Get(); }
  void SetLight(ORV::CObject3d* light) { m_pLight.Set(light); }

  SKD_Params m_oParams;

 private:
  TKD_AfxRef<ORV::AFX_EffectBased_Bloom> m_pEffect;
  TKD_AfxRef<ORV::CObject3d> m_pLight;
};

class CKD_MT_Bloom : public TKD_MT_Afx<CKD_Bloom> {
 public:
  // Creates the engine effect and gives it to both copies; false when it
  // cannot be made.
  bool AttachEffect();
};

}  // namespace RenderLib
