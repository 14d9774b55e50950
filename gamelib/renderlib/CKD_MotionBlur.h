// RenderLib::CKD_MotionBlur: the controller of the motion-blur effect, and
// RenderLib::CKD_MT_MotionBlur, its double-buffered parameter object. A
// camera cut asks for a history reset on the update side; the request is
// repeated at every synchronisation until a render has consumed it, so a
// cut is never lost to a frame that was not drawn.
#pragma once

#include <cstdint>

#include "engine/anim/AFX_EffectBased_MotionBlur.h"
#include "engine/scene/Object3d.h"
#include "gamelib/renderlib/CKD_AbstractAfx.h"

namespace RenderLib {

class CKD_MotionBlur : public CKD_AbstractAfx {
 public:
  struct SKD_Params {
    bool m_bActive;
    float m_fStrenght;
    bool m_bSmooth;
    float m_fSmoothness;
    void SetDefaults();
  };

  CKD_MotionBlur() { m_oParams.SetDefaults(); }
  void Update(const ORV::CCamera*, float) override {}
  void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) override;

  ORV::AFX_EffectBased_MotionBlur* GetEffect() const { return m_pEffect.Get(); }
  void SetEffect(ORV::AFX_EffectBased_MotionBlur* effect) { m_pEffect.Set(effect); }
  ORV::CObject3d* GetLight() const { return m_pLight.Get(); }
  void SetLight(ORV::CObject3d* light) { m_pLight.Set(light); }

  SKD_Params m_oParams;
  uint8_t m_uRenderCount = 0;
  bool m_bResetHistory = true;

 private:
  TKD_AfxRef<ORV::AFX_EffectBased_MotionBlur> m_pEffect;
  TKD_AfxRef<ORV::CObject3d> m_pLight;  // kept for the section; not read
};

class CKD_MT_MotionBlur : public TKD_MT_Afx<CKD_MotionBlur> {
 public:
  bool AttachEffect();
  void RequestReset() { UpdateSide().m_bResetHistory = true; }
  bool SynchronizeMT() override;
};

}  // namespace RenderLib
