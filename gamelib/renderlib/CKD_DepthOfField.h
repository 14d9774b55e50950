// RenderLib::CKD_DepthOfField: the controller of the depth-of-field effect,
// and RenderLib::CKD_MT_DepthOfField, its double-buffered parameter object.
// The focus distance is the camera's distance to a focus point the race
// sets, low-pass filtered with a half-life so the focus glides: the filter
// assumes one step of 1/30 s per update.
#pragma once

#include "engine/anim/AFX_EffectBased_DOF.h"
#include "gamelib/renderlib/CKD_AbstractAfx.h"
#include "orv/GVector.h"

namespace RenderLib {

class CKD_DepthOfField : public CKD_AbstractAfx {
 public:
  struct SKD_Params {
    bool m_bActive;
    float m_fExponent;
    float m_fMaxCoC;
    float m_fDefaultZFocus;
    float m_fLowPassHalfingTime;
    void SetDefaults();
  };

  struct LowPassFilter {
    float value = 0.0f;
    float factor = 1.0f;
    float step = 0.0f;
    float halfLife = 0.0f;
    // factor = 1 - 0.5^(step / halfLife); 1 (no filtering) for a half-life
    // of 0 or less.
    void Init(float stepSeconds, float halfLifeSeconds);
  };

  CKD_DepthOfField() { m_oParams.SetDefaults(); }
  void Update(const ORV::CCamera* camera, float dt) override;
  void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) override;
  // Render's parameters set on the effect, without drawing; the effect
  // (null for none, or while the effect is off).
  ORV::AFX_EffectBased_DOF* Prepare();

  ORV::AFX_EffectBased_DOF* GetEffect() const { return m_pEffect.Get(); }
  void SetEffect(ORV::AFX_EffectBased_DOF* effect) { m_pEffect.Set(effect); }

  SKD_Params m_oParams;
  ORV::GVector3 m_vFocusPoint{0.0f, 0.0f, 0.0f};
  LowPassFilter m_oFilter;

 private:
  TKD_AfxRef<ORV::AFX_EffectBased_DOF> m_pEffect;
};

class CKD_MT_DepthOfField : public TKD_MT_Afx<CKD_DepthOfField> {
 public:
  static constexpr float kFilterStep = 1.0f / 30.0f;
  // Also starts each copy's focus filter at the default focus distance.
  bool AttachEffect();
  // Update side: the five members; the filter takes the new half-life and
  // keeps its value.
  void SetParameters(const CKD_DepthOfField::SKD_Params& params);
  void SetFocusPoint(const ORV::GVector3& point) { UpdateSide().m_vFocusPoint = point; }
};

}  // namespace RenderLib
