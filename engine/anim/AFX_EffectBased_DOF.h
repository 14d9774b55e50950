// ORV::AFX_EffectBased_DOF: depth of field ("DOF.fx"), one full-screen
// pass: each pixel's blur amount follows its scene depth's distance from
// the focus, and the colour is blurred with a twelve-tap Poisson disc whose
// radius follows that amount (pixels in focus are copied as they are).
// Given a fog (SetFog) it also applies that fog in the same pass, in place
// of the fog's own pass just before it; given a glow (SetGlow) it adds it,
// in place of the bloom's final pass just after it.
#pragma once

#include "engine/anim/AfterFXBase.h"
#include "orv/GVector.h"

namespace ORV {

class AFX_EffectBased_Fog;

class ORV_API AFX_EffectBased_DOF : public AfterFXBase {
 public:
  static constexpr unsigned kTapCount = 12;

  AFX_EffectBased_DOF();
  ~AFX_EffectBased_DOF() override;
  static AfterFXBase* Create();

  unsigned GetClassId() const override;
  void CommitChanges() override {}
  void Render(CRenderDevice* device, const CCamera* camera, unsigned flags) override;

  void SetTextures(ITexture* colour, ITexture* depth) {
    AfterFXHoldTexture(m_pInputColorTexture, colour);
    AfterFXHoldTexture(m_pInputDepthTexture, depth);
  }
  void SetMaxRange(float range) { m_fMaxRange = range; }
  // The larger of (focus - near) and (far - focus) of the camera's frustum.
  void SetMaxRange(const CCamera& camera);
  void SetExponent(float v) { m_fExponent = v; }
  float GetExponent() const { return m_fExponent; }
  void SetMaxCircleOfConfusionPixelSize(float v) { m_fMaxCoC = v; }
  float GetMaxCircleOfConfusionPixelSize() const { return m_fMaxCoC; }
  void SetZFocus(float v) { m_fZFocus = v; }
  float GetZFocus() const { return m_fZFocus; }
  float GetMaxRange() const { return m_fMaxRange; }
  // Tap i = (x_i * 0.5 / W, y_i * 0.5 / H, 1, 0) for the back-buffer size.
  void InitKernel();
  const GVector4& GetTap(unsigned i) const { return m_avTaps[i % kTapCount]; }

  // The fog (its parameters and rays as its SetCamera left them) the next
  // renders apply to the blurred picture; null for none. Not held: the
  // caller keeps it alive while it is set.
  void SetFog(const AFX_EffectBased_Fog* fog) { m_pFog = fog; }
  // The effect file has the pass that blurs and fogs at once.
  bool CanApplyFog() const { return m_hFogPass != 0; }
  // The blur's parameters as Render sets them, on another effect that
  // blurs the same way, through its handles of maxCoC, Zfocus, exponent,
  // max_range and filterTapsAndWeights (in that order).
  void SetFoldedParams(EffectWrapper& fx, const HwHandle* handles) const;
  // The glow (a bloom's, made by its RenderGlow) the next renders add to
  // the blurred picture, times strength; null for none. Not held.
  void SetGlow(ITexture* glow, float strength) {
    m_pGlow = glow;
    m_fGlowStrength = strength;
  }
  // The effect file has the passes that add a glow.
  bool CanApplyGlow() const { return m_hGlowPass != 0 && m_hFogGlowPass != 0; }

 private:
  // The blur's five and the fog's nine stand together, in the order their
  // SetFoldedParams take.
  enum { kOriginalColor, kDownSampledColor, kOriginalDepth, kDepthTarget, kMaxCoC, kZFocus, kExponent, kMaxRange,
         kTaps, kInvTextureSize, kProjection, kFogDensityAtViewHeight, kFogHeightFalloff, kFogNoFogThreshold,
         kFogColour, kFogStrength, kFogFarTL, kFogFarTR, kFogFarBL, kFogFarBR, kGlow, kGlowStrength, kParamCount };

  pl::gfx::FxHandle m_hTechnique = 0;
  pl::gfx::FxHandle m_hApplyDOF = 0, m_hDownSampling = 0;
  pl::gfx::FxHandle m_hFogTechnique = 0, m_hFogPass = 0;
  pl::gfx::FxHandle m_hGlowTechnique = 0, m_hGlowPass = 0;
  pl::gfx::FxHandle m_hFogGlowTechnique = 0, m_hFogGlowPass = 0;
  const AFX_EffectBased_Fog* m_pFog = nullptr;
  ITexture* m_pGlow = nullptr;
  float m_fGlowStrength = 0.0f;
  HwHandle m_ahParams[kParamCount] = {};
  ITexture* m_pInputColorTexture = nullptr;
  ITexture* m_pInputDepthTexture = nullptr;
  float m_fMaxRange = 70.0f;
  float m_fExponent = 2.5f;
  float m_fMaxCoC = 5.0f;
  float m_fZFocus = 5.0f;
  GVector4 m_avTaps[kTapCount] = {};
};

}  // namespace ORV
