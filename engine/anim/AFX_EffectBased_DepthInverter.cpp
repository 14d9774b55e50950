/*
 * Draws one full-screen pass that turns scene depth into a value in the current target's alpha.
 * Render ignores its camera argument and uses the position and far corners stored by SetCamera, so
 * that call has to come first and be repeated when the camera moves. The input depth is optional,
 * with the device's own depth target as the fallback.
 */
#include "engine/anim/AFX_EffectBased_DepthInverter.h"

#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// In enum order; the four corners must stay together because Render reaches them as kFarTL + i.
const char* const kInverterParamNames[] = {"DepthTexture", "YDivide",     "Projection",  "CameraPos",
                                           "CameraFarTL",  "CameraFarTR", "CameraFarBL", "CameraFarBR"};

}  // namespace

AFX_EffectBased_DepthInverter::AFX_EffectBased_DepthInverter() {
  if (!LoadEffect("DepthInverter.fx")) return;
  m_hTechnique = Technique("DepthInvert");
  m_hPass = Pass(m_hTechnique, "YInversionIntoAlpha");
  for (unsigned i = 0; i < kParamCount; ++i) m_ahParams[i] = Param(kInverterParamNames[i]);
}

AFX_EffectBased_DepthInverter::~AFX_EffectBased_DepthInverter() { AfterFXHoldTexture(m_pInputDepthTexture, nullptr); }

AfterFXBase* AFX_EffectBased_DepthInverter::Create() {
  return GMemNew<AFX_EffectBased_DepthInverter>(gmem, __FILE__, __LINE__, __func__);
}

unsigned AFX_EffectBased_DepthInverter::GetClassId() const { return ClassId::AFX_EffectBased_DepthInverter; }

void AFX_EffectBased_DepthInverter::Render(CRenderDevice* device, const CCamera*, unsigned) {
  if (!device || !m_pEffect) return;
  EffectWrapper& fx = *m_pEffect;
  CRenderDeviceStateContext states(device);
  fx.SetFloatParam(m_ahParams[kYDivide], m_fYDivide);
  fx.SetMatrixParam(m_ahParams[kProjection], device->GetTransform(TRANSFORM_PROJECTION));
  fx.SetVector3Param(m_ahParams[kCameraPos], m_vCameraPos);
  for (unsigned i = 0; i < 4; ++i) fx.SetVector3Param(m_ahParams[kFarTL + i], m_avFarCorners[i]);
  fx.SetTextureParam(m_ahParams[kDepth],
                     m_pInputDepthTexture ? m_pInputDepthTexture : device->GetDepthRenderTarget());
  // Goes before the write mask below, so that the alpha-only mask has the last word.
  AfterFXOverwriteStates(states);
  // Alpha only; the mask comes back with the context.
  states.SetRenderState(RS_COLORWRITEENABLE, reinterpret_cast<void*>(uintptr_t{8}), 0);
  if (!BeginTechnique(m_hTechnique)) return;
  DrawPass(device, m_hPass);
  EndEffect();
}

}  // namespace ORV
