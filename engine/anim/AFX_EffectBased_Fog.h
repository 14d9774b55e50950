// ORV::AFX_EffectBased_Fog: a fog drawn over the picture from the scene
// depth ("Fog.fx"). View rays are rebuilt from the camera's far-plane
// corners given by SetCamera; the colour blends towards the fog colour with
// the distance along each ray.
//
// The height falloff, no-fog threshold and the density at the viewer's
// height are kept with their setters; the shader receives them when the
// effect file declares them (FogDensityAtViewHeight is the density scaled
// by exp(-falloff x camera height)).
//
// Given a glow (SetGlow) it adds it to the fogged picture, in place of the
// bloom's final pass just after it.
#pragma once

#include "engine/anim/AfterFXBase.h"
#include "orv/GColor.h"

namespace ORV {

class ORV_API AFX_EffectBased_Fog : public AfterFXBase {
 public:
  AFX_EffectBased_Fog();
  ~AFX_EffectBased_Fog() override;
  static AfterFXBase* Create();

  unsigned GetClassId() const override;
  void CommitChanges() override {}
  void Render(CRenderDevice* device, const CCamera* camera, unsigned flags) override;

  void SetCamera(const CCamera& camera) { AfterFXCameraRays(camera, m_vCameraPos, m_avFarCorners); }
  void SetInputTexture(ITexture* texture) { AfterFXHoldTexture(m_pInputTexture, texture); }
  void SetInputDepthTexture(ITexture* texture) { AfterFXHoldTexture(m_pInputDepthTexture, texture); }
  void SetDensity(float v) { m_fDensity = v; }
  void SetHeightFalloff(float v) { m_fHeightFalloff = v; }
  void SetNoFogThreshold(float v) { m_fNoFogThreshold = v; }
  void SetStrength(float v) { m_fStrength = v; }
  void SetFogColour(const GColor& c) { m_oColour = c; }

  float GetDensity() const { return m_fDensity; }
  float GetHeightFalloff() const { return m_fHeightFalloff; }
  float GetNoFogThreshold() const { return m_fNoFogThreshold; }
  float GetStrength() const { return m_fStrength; }
  // The density at the viewer's height, as the shader receives it.
  float GetDensityAtViewHeight() const;
  const GColor& GetFogColour() const { return m_oColour; }
  const GVector3& GetCameraPos() const { return m_vCameraPos; }
  const GVector3& GetFarCorner(unsigned i) const { return m_avFarCorners[i & 3]; }
  // Hands the fog's figures to an effect that folds the fog into its own
  // pass. `handles` are that effect's nine fog parameters in this order:
  // FogDensityAtViewHeight, HeightFalloff, NoFogThreshold, FogColour,
  // FogStrength, FogFarTL, FogFarTR, FogFarBL, FogFarBR.
  void SetFoldedParams(EffectWrapper& fx, const HwHandle* handles) const;
  // The glow (a bloom's, made by its RenderGlow) the next renders add to
  // the fogged picture, times strength; null for none. Not held.
  void SetGlow(ITexture* glow, float strength) {
    m_pGlow = glow;
    m_fGlowStrength = strength;
  }
  // The effect file has the pass that adds a glow.
  bool CanApplyGlow() const { return m_hGlowPass != 0; }

 private:
  enum { kColor, kDepth, kDensityAtViewHeight, kDensity, kHeightFalloff, kNoFogThreshold, kFogColour, kFogStrength,
         kProjection, kCameraPos, kFarTL, kFarTR, kFarBL, kFarBR, kGlow, kGlowStrength, kParamCount };

  ITexture* m_pInputTexture = nullptr;
  ITexture* m_pInputDepthTexture = nullptr;
  pl::gfx::FxHandle m_hTechnique = 0;
  pl::gfx::FxHandle m_hPass = 0;
  pl::gfx::FxHandle m_hGlowTechnique = 0;
  pl::gfx::FxHandle m_hGlowPass = 0;
  ITexture* m_pGlow = nullptr;
  float m_fGlowStrength = 0.0f;
  HwHandle m_ahParams[kParamCount] = {};
  GVector3 m_vCameraPos{0.0f, 0.0f, 0.0f};
  GVector3 m_avFarCorners[4] = {};
  float m_fDensity = 0.01f;
  float m_fHeightFalloff = 0.1f;
  float m_fNoFogThreshold = 0.00001f;
  float m_fStrength = 0.4f;
  GColor m_oColour{203, 199, 254, 255};
};

}  // namespace ORV
