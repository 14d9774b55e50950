// ORV::AFX_EffectBased_MotionBlur: blurs the picture along the screen-space
// motion the camera made since the previous frame ("MotionBlur.fx"). Each
// frame SetCamera builds the matrix taking this frame's view space to the
// previous frame's clip space, with the frame-to-frame translation
// optionally smoothed; Render rebuilds each pixel's view position from the
// depth and the far-plane corners and samples the colour along its motion.
// Given a fog (SetFog) it also applies that fog in the same pass, in place
// of the fog's own pass just before it; given a glow (SetGlow) it adds it,
// in place of the bloom's final pass just after it.
#pragma once

#include "engine/anim/AfterFXBase.h"
#include "orv/GMatrix.h"

namespace ORV {

class AFX_EffectBased_Fog;

class ORV_API AFX_EffectBased_MotionBlur : public AfterFXBase {
 public:
  AFX_EffectBased_MotionBlur();
  ~AFX_EffectBased_MotionBlur() override;
  static AfterFXBase* Create();

  unsigned GetClassId() const override;
  void CommitChanges() override {}
  void Render(CRenderDevice* device, const CCamera* camera, unsigned flags) override;
  void Initialize(IDepthStencil*) {}

  // keepHistory freezes the reference frame: motion is measured against the
  // same earlier frame until it is false again.
  void SetCamera(const CCamera& camera, bool keepHistory);
  // The next SetCamera starts a new history (no blur for that frame).
  void Reset() { m_uResetCountdown = 1; }
  bool IsResetPending() const { return m_uResetCountdown != 0; }
  float GetBlurStrength() const { return m_fBlurStrength; }
  void SetSmoothing(bool enabled, float factor) {
    m_bSmoothing = enabled;
    m_fSmoothing = factor;
  }
  void SetBlurStrength(float v) { m_fBlurStrength = v; }
  void SetInputTexture(ITexture* texture) { AfterFXHoldTexture(m_pInputTexture, texture); }
  void SetInputDepthTexture(ITexture* texture) { AfterFXHoldTexture(m_pInputDepthTexture, texture); }

  // The fog (its parameters and rays as its SetCamera left them) the next
  // renders apply to the blurred picture; null for none. Not held: the
  // caller keeps it alive while it is set.
  void SetFog(const AFX_EffectBased_Fog* fog) { m_pFog = fog; }
  // The effect file has the pass that blurs and fogs at once.
  bool CanApplyFog() const { return m_hFogPass != 0; }
  // The glow (a bloom's, made by its RenderGlow) the next renders add to
  // the blurred picture, times strength; null for none. Not held.
  void SetGlow(ITexture* glow, float strength) {
    m_pGlow = glow;
    m_fGlowStrength = strength;
  }
  // The effect file has the passes that add a glow.
  bool CanApplyGlow() const { return m_hGlowPass != 0 && m_hFogGlowPass != 0; }
  // The depth buffer the scene drew the depth texture's pixels with (null
  // for none; held). Where it is as large as the target drawn into, the
  // pass first draws every pixel as the blur leaves the near ones (fogged,
  // with the glow), with no depth buffer bound, and then a quad over the
  // buffer blurs the pixels where the scene lies beyond the blur's fade-in
  // - the same picture for less work per pixel.
  void SetDepthBuffer(IDepthStencil* depth);
  // Whether the pixels the scene left at the far plane (nothing drawn
  // there) all hold the one background colour this frame. With the depth
  // buffer's split they then keep what the first pass drew, as the near
  // ones do: the blur of one colour is that colour, and each pixel's fog
  // and glow are its own. A quad at the far plane marks them in the depth
  // buffer's stencil (cleared first; no colour), and the blurring quad,
  // testing the mark without writing it, passes them over.
  void SetPlainBackground(bool plain) { m_bPlainBackground = plain; }
  static constexpr uint32_t kBackgroundStencil = 0x80;
  const GMatrix& GetCurrentViewToPrevViewProjection() const { return m_mCurrentToPrevious; }
  const GVector3& GetSmoothedTranslation() const { return m_vSmoothedTranslation; }
  const GVector3& GetFarCorner(unsigned i) const { return m_avFarCorners[i & 3]; }

 private:
  // The fog's nine stand together, in the order the fog's SetFoldedParams takes.
  enum { kColor, kDepth, kCurrentToPrevious, kBlurStep, kBlurStrength, kProjection, kFarTL, kFarTR, kFarBL, kFarBR,
         kFogDensityAtViewHeight, kFogHeightFalloff, kFogNoFogThreshold, kFogColour, kFogStrength, kFogFarTL,
         kFogFarTR, kFogFarBL, kFogFarBR, kGlow, kGlowStrength, kQuadDepth, kParamCount };

  uint32_t m_uResetCountdown = 1;
  GMatrix m_mPreviousView{IdentityFlag};
  GMatrix m_mPreviousProjection{IdentityFlag};
  GMatrix m_mCurrentToPrevious{IdentityFlag};
  bool m_bSmoothing = true;
  float m_fSmoothing = 0.9f;
  float m_fBlurStrength = 0.1f;
  float m_fBlurStep = 0.001f;
  GVector3 m_vSmoothedTranslation{0.0f, 0.0f, 0.0f};
  GVector3 m_avFarCorners[4] = {};
  ITexture* m_pInputTexture = nullptr;
  ITexture* m_pInputDepthTexture = nullptr;
  pl::gfx::FxHandle m_hTechnique = 0;
  pl::gfx::FxHandle m_hPass = 0;
  pl::gfx::FxHandle m_hFogTechnique = 0;
  pl::gfx::FxHandle m_hFogPass = 0;
  pl::gfx::FxHandle m_hGlowTechnique = 0;
  pl::gfx::FxHandle m_hGlowPass = 0;
  pl::gfx::FxHandle m_hFogGlowTechnique = 0;
  pl::gfx::FxHandle m_hFogGlowPass = 0;
  // The Sharp twins of the four above, in the same order.
  pl::gfx::FxHandle m_ahSharpTechniques[4] = {};
  pl::gfx::FxHandle m_ahSharpPasses[4] = {};
  IDepthStencil* m_pDepthBuffer = nullptr;
  bool m_bPlainBackground = false;
  const AFX_EffectBased_Fog* m_pFog = nullptr;
  ITexture* m_pGlow = nullptr;
  float m_fGlowStrength = 0.0f;
  HwHandle m_ahParams[kParamCount] = {};
};

}  // namespace ORV
