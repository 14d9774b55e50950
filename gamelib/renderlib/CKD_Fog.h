// RenderLib::CKD_Fog: the controller of the fog effect, and
// RenderLib::CKD_MT_Fog, its double-buffered parameter object. The fog
// colour turns from the dark-side colour to the sun-side colour as the
// camera's forward axis turns towards the direction of the world's
// directional light, which the fog section hands it.
#pragma once

#include <cstdint>

#include "engine/anim/AFX_EffectBased_Fog.h"
#include "engine/scene/Object3d.h"
#include "gamelib/renderlib/CKD_AbstractAfx.h"

namespace RenderLib {

class CKD_Fog : public CKD_AbstractAfx {
 public:
  struct SKD_Params {
    bool m_bActive;
    uint32_t m_cSunSideColor;  // packed in the engine colour's byte order
    uint32_t m_cDarkSideColor;
    float m_fDensity;
    float m_fHeightFalloff;
    float m_fNoFogThreshold;
    float m_fStrength;
    void SetDefaults();
  };

  CKD_Fog() { m_oParams.SetDefaults(); }
  void Update(const ORV::CCamera*, float) override {}
  void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) override;
  // Render's parameters and camera rays set on the effect, without drawing;
  // the effect (null for none).
  ORV::AFX_EffectBased_Fog* Prepare(const ORV::CCamera* camera);

  // Bytes 0-2: dark + truncate((sun - dark) * t); byte 3 is 255.
  static uint32_t BlendColour(uint32_t dark, uint32_t sun, float t);

  ORV::AFX_EffectBased_Fog* GetEffect() const { return m_pEffect.Get(); }
  void SetEffect(ORV::AFX_EffectBased_Fog* effect) { m_pEffect.Set(effect); }
  ORV::CObject3d* GetLight() const { return m_pLight.Get(); }
  void SetLight(ORV::CObject3d* light) { m_pLight.Set(light); }

  SKD_Params m_oParams;

 private:
  TKD_AfxRef<ORV::AFX_EffectBased_Fog> m_pEffect;
  TKD_AfxRef<ORV::CObject3d> m_pLight;
};

class CKD_MT_Fog : public TKD_MT_Afx<CKD_Fog> {
 public:
  bool AttachEffect();
  // Nothing evolves on the update side.
  void Update(const ORV::CCamera*, float) override {}
};

}  // namespace RenderLib
