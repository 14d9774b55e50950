// ORV::AFX_EffectBased_DepthInverter: writes a value derived from the scene
// depth into the alpha channel of the current render target
// ("DepthInverter.fx", pass "YInversionIntoAlpha"), for later passes that
// read depth from alpha. Colour channels are left as they are.
#pragma once

#include "engine/anim/AfterFXBase.h"

namespace ORV {

class ORV_API AFX_EffectBased_DepthInverter : public AfterFXBase {
 public:
  AFX_EffectBased_DepthInverter();
  ~AFX_EffectBased_DepthInverter() override;
  static AfterFXBase* Create();

  unsigned GetClassId() const override;
  void CommitChanges() override {}
  void Render(CRenderDevice* device, const CCamera* camera, unsigned flags) override;

  void SetCamera(const CCamera& camera) { AfterFXCameraRays(camera, m_vCameraPos, m_avFarCorners); }
  void SetInputDepthTexture(ITexture* texture) { AfterFXHoldTexture(m_pInputDepthTexture, texture); }
  void SetYDivide(float v) { m_fYDivide = v; }

 private:
  enum { kDepth, kYDivide, kProjection, kCameraPos, kFarTL, kFarTR, kFarBL, kFarBR, kParamCount };

  ITexture* m_pInputDepthTexture = nullptr;
  pl::gfx::FxHandle m_hTechnique = 0;
  pl::gfx::FxHandle m_hPass = 0;
  HwHandle m_ahParams[kParamCount] = {};
  GVector3 m_vCameraPos{0.0f, 0.0f, 0.0f};
  GVector3 m_avFarCorners[4] = {};
  float m_fYDivide = -0.5f;
};

}  // namespace ORV
