/*
 * Draws the fog as a full pass of its own, or hands the fog's figures to another effect that folds
 * it into its pass. The constructor looks up techniques, passes and parameters once; the setters
 * store values, and Render or SetFoldedParams passes them to a shader. Both read the camera
 * position and corner rays as SetCamera last left them, so it must run first in each frame the
 * camera moves.
 */
#include "engine/anim/AFX_EffectBased_Fog.h"

#include <cmath>

#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// Indexed by the header's parameter enum: both lists must keep the same order and length, or
// values reach the wrong shader parameter.
const char* const kFogParamNames[] = {"ColorTexture", "DepthTexture", "FogDensityAtViewHeight", "Density",
                                      "HeightFalloff", "NoFogThreshold", "FogColour", "FogStrength",
                                      "Projection", "CameraPos", "CameraFarTL", "CameraFarTR",
                                      "CameraFarBL", "CameraFarBR",
                                      // The added glow's.
                                      "BloomLinearTexture", "BloomStrength"};

}  // namespace

AFX_EffectBased_Fog::AFX_EffectBased_Fog() {
  // When loading fails the handles stay 0, and Render returns early for want of an effect.
  if (!LoadEffect("Fog.fx")) return;
  m_hTechnique = Technique("Fog");
  m_hPass = Pass(m_hTechnique, "Effect");
  m_hGlowTechnique = Technique("FogBloom");
  m_hGlowPass = Pass(m_hGlowTechnique, "Effect");
  for (unsigned i = 0; i < kParamCount; ++i) m_ahParams[i] = Param(kFogParamNames[i]);
}

// The glow is not let go here because SetGlow never took a reference to it.
AFX_EffectBased_Fog::~AFX_EffectBased_Fog() {
  AfterFXHoldTexture(m_pInputTexture, nullptr);
  AfterFXHoldTexture(m_pInputDepthTexture, nullptr);
}

AfterFXBase* AFX_EffectBased_Fog::Create() { return GMemNew<AFX_EffectBased_Fog>(gmem, __FILE__, __LINE__, __func__); }

unsigned AFX_EffectBased_Fog::GetClassId() const { return ClassId::AFX_EffectBased_Fog; }

float AFX_EffectBased_Fog::GetDensityAtViewHeight() const {
  // With density 0.01 and falloff 0.1, a camera at height 10 gives 0.01 x exp(-1), about 0.0037;
  // at height 0 the result is the density itself.
  return m_fDensity * std::exp(-m_fHeightFalloff * m_vCameraPos.y);
}

void AFX_EffectBased_Fog::SetFoldedParams(EffectWrapper& fx, const HwHandle* handles) const {
  fx.SetFloatParam(handles[0], GetDensityAtViewHeight());
  fx.SetFloatParam(handles[1], m_fHeightFalloff);
  fx.SetFloatParam(handles[2], m_fNoFogThreshold);
  // Channels go from 0..255 to 0..1: the default red of 203 becomes about 0.796.
  const float rgba[4] = {m_oColour.GetRed() / 255.0f, m_oColour.GetGreen() / 255.0f, m_oColour.GetBlue() / 255.0f,
                         m_oColour.GetAlpha() / 255.0f};
  fx.SetVector4Param(handles[3], rgba);
  fx.SetFloatParam(handles[4], m_fStrength);
  for (unsigned i = 0; i < 4; ++i) fx.SetVector3Param(handles[5 + i], m_avFarCorners[i]);
}

void AFX_EffectBased_Fog::Render(CRenderDevice* device, const CCamera*, unsigned) {
  if (!device || !m_pEffect) return;
  EffectWrapper& fx = *m_pEffect;
  CRenderDeviceStateContext states(device);
  fx.SetFloatParam(m_ahParams[kDensity], m_fDensity);
  fx.SetFloatParam(m_ahParams[kFogStrength], m_fStrength);
  const float colour[4] = {m_oColour.GetRed() / 255.0f, m_oColour.GetGreen() / 255.0f, m_oColour.GetBlue() / 255.0f,
                           m_oColour.GetAlpha() / 255.0f};
  fx.SetVector4Param(m_ahParams[kFogColour], colour);
  // The height terms reach a shader that declares them.
  fx.SetFloatParam(m_ahParams[kHeightFalloff], m_fHeightFalloff);
  fx.SetFloatParam(m_ahParams[kNoFogThreshold], m_fNoFogThreshold);
  fx.SetFloatParam(m_ahParams[kDensityAtViewHeight], GetDensityAtViewHeight());
  fx.SetMatrixParam(m_ahParams[kProjection], device->GetTransform(TRANSFORM_PROJECTION));
  fx.SetVector3Param(m_ahParams[kCameraPos], m_vCameraPos);
  for (unsigned i = 0; i < 4; ++i) fx.SetVector3Param(m_ahParams[kFarTL + i], m_avFarCorners[i]);
  fx.SetTextureParam(m_ahParams[kColor], m_pInputTexture ? m_pInputTexture : device->GetRenderTarget(0));
  fx.SetTextureParam(m_ahParams[kDepth],
                     m_pInputDepthTexture ? m_pInputDepthTexture : device->GetDepthRenderTarget());
  // Without the glow's pass a set glow is left out and the plain fog is drawn. The texture is not
  // held, so it must still be alive here.
  const bool glow = m_pGlow && CanApplyGlow();
  if (glow) {
    fx.SetTextureParam(m_ahParams[kGlow], m_pGlow);
    const float strength[4] = {m_fGlowStrength, m_fGlowStrength, m_fGlowStrength, 1.0f};
    fx.SetVector4Param(m_ahParams[kGlowStrength], strength);
  }
  AfterFXOverwriteStates(states);
  // EndEffect belongs only to a technique that did begin, hence the early return.
  if (!BeginTechnique(glow ? m_hGlowTechnique : m_hTechnique)) return;
  DrawPass(device, glow ? m_hGlowPass : m_hPass);
  EndEffect();
}

}  // namespace ORV
