// ORV::AFX_EffectBased_Bloom: a glow around the bright parts of the picture
// and an optional colour look-up (luminosity, contrast, gamma,
// desaturation) over the whole of it ("Bloom.fx"). The bright parts of the
// source go into a reduced target (optionally with a user source blended
// over them), are blurred in two passes at a quarter of that size and are
// composited with the source into the caller's render target.
//
// Mode bits: 1 bright pass from the source, 2 colour look-up in the final
// pass, 4 the user source into the bright target; mode 0 draws nothing.
//
// In the glow-only mode the final pass is a plain addition, which the pass
// just before the bloom can make itself (the Bloom techniques of the motion
// blur, the depth of field and the fog):
// RenderGlow then makes the glow from that pass's own source, blurred and
// fogged as it blurs and fogs it, and the bloom draws no full-size pass.
#pragma once

#include "engine/anim/AfterFXBase.h"

namespace ORV {

class AFX_EffectBased_DOF;
class AFX_EffectBased_Fog;

class ORV_API AFX_EffectBased_Bloom : public AfterFXBase {
 public:
  enum : int32_t { MODE_BRIGHT = 1, MODE_CLUT = 2, MODE_USER_SOURCE = 4 };

  AFX_EffectBased_Bloom();
  ~AFX_EffectBased_Bloom() override;
  static AfterFXBase* Create();

  unsigned GetClassId() const override;
  void CommitChanges() override {}
  void Render(CRenderDevice* device, const CCamera* camera, unsigned flags) override;

  void SetInputTexture(ITexture* texture) { AfterFXHoldTexture(m_pInputTexture, texture); }
  void SetUserSourceTexture(ITexture* texture) { AfterFXHoldTexture(m_pUserSourceTexture, texture); }
  void SetBloomMode(int32_t mode) { m_iBloomMode = mode; }
  void SetBloomStart(float v) { m_fBloomStart = v; }
  void SetBloomExp(float v) { m_fBloomExp = v; }
  void SetBloomDesat(float v) { m_fBloomDesat = v; }
  void SetBlurSize(float v) { m_fBlurSize = v; }
  void SetBlurStrength(float v) { m_fBlurStrength = v; }
  void SetCLUTLuminosity(float v) { m_fCLUTLuminosity = v; }
  void SetCLUTContrast(float v) { m_fCLUTContrast = v; }
  void SetCLUTGamma(float v) { m_fCLUTGamma = v; }
  void SetCLUTDesat(float v) { m_fCLUTDesat = v; }

  // The passes and targets RenderGlow needs are there.
  bool CanFoldGlow() const {
    return m_ahPasses[kPassBright] && m_ahPasses[kPassBlur1] && m_ahPasses[kPassBlur2] && m_hFogBright &&
           m_pBrightTarget && m_pGlowTarget && m_pBlurTarget;
  }
  // In the glow-only mode: the bright and blur passes over `source` (first
  // blurred by `dof` and fogged by `fog` from `depth`, as those passes would
  // leave it; null for none) into the glow target, the caller's targets
  // kept. The adding pass reads GetGlowTarget times GetBlurStrength. False,
  // with nothing drawn, in another mode or unless CanFoldGlow (and, given a
  // depth of field, the effect file has its bright passes).
  bool RenderGlow(CRenderDevice* device, ITexture* source, ITexture* depth, const AFX_EffectBased_Fog* fog,
                  const AFX_EffectBased_DOF* dof = nullptr);
  float GetBlurStrength() const { return m_fBlurStrength; }

  int32_t GetBloomMode() const { return m_iBloomMode; }
  float GetBloomStart() const { return m_fBloomStart; }
  float GetCLUTGamma() const { return m_fCLUTGamma; }
  ITexture* GetBrightTarget() const { return m_pBrightTarget; }
  ITexture* GetGlowTarget() const { return m_pGlowTarget; }
  ITexture* GetBlurWorkTarget() const { return m_pBlurTarget; }

 private:
  enum { kPassBright, kPassUserSource, kPassBlur1, kPassBlur2, kPassWithoutCLUT, kPassWithCLUT, kPassCLUTOnly,
         kPassCount };
  // The fog's nine and the depth of field's five stand together, in the
  // order their SetFoldedParams take.
  enum { kSource, kBloom, kBloomLinear, kBloomStart, kBloomExp, kBloomDesat, kBlurSize, kBlurStrength,
         kLuminosity, kContrast, kGamma, kDesat, kHalfX, kHalfY, kDepth, kProjection, kFogDensityAtViewHeight,
         kFogHeightFalloff, kFogNoFogThreshold, kFogColour, kFogStrength, kFogFarTL, kFogFarTR, kFogFarBL,
         kFogFarBR, kDofMaxCoC, kDofZFocus, kDofExponent, kDofMaxRange, kDofTaps, kParamCount };

  void SetParams(CRenderDevice* device);
  // The bright (blurred and fogged when dof and fog are given), user-source
  // and blur passes into the glow target, the caller's targets then bound
  // again; true with the Bloom technique begun for the caller to end.
  bool DrawGlowPasses(CRenderDevice* device, CRenderDeviceStateContext& states, ITexture* source, bool bright,
                      bool user, ITexture* depth, const AFX_EffectBased_Fog* fog, const AFX_EffectBased_DOF* dof);

  ITexture* m_pInputTexture = nullptr;
  ITexture* m_pUserSourceTexture = nullptr;
  ITexture2d* m_pBrightTarget = nullptr;
  ITexture2d* m_pGlowTarget = nullptr;
  ITexture2d* m_pBlurTarget = nullptr;
  pl::gfx::FxHandle m_hTechnique = 0;
  pl::gfx::FxHandle m_ahPasses[kPassCount] = {};
  pl::gfx::FxHandle m_hFogTechnique = 0;
  pl::gfx::FxHandle m_hFogBright = 0;
  pl::gfx::FxHandle m_hDofTechnique = 0;
  pl::gfx::FxHandle m_hDofBright = 0, m_hDofFogBright = 0;
  HwHandle m_ahParams[kParamCount] = {};
  int32_t m_iBloomMode = 1;
  float m_fBloomStart = 0.5f;
  float m_fBloomExp = 2.0f;
  float m_fBloomDesat = 0.6f;
  float m_fBlurSize = 0.007f;
  float m_fBlurStrength = 3.0f;
  float m_fCLUTLuminosity = 0.0f;
  float m_fCLUTContrast = 1.0f;
  float m_fCLUTGamma = 1.0f;
  float m_fCLUTDesat = 0.0f;
};

}  // namespace ORV
