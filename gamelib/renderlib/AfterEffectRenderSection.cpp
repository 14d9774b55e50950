/*
 * Feeds each full-screen effect its input textures and lets neighbouring passes be folded into one
 * draw. A pass given a folded fog or bloom section asks it, through PrepareFolded, for a prepared
 * fog effect or a glow picture, lends these to its own effect, draws through RenderEffect and then
 * takes them back. Light changes go to the parameter object's update side; rendering and the
 * enable conditions read the render side, which Synchronize swaps in. The enable conditions use
 * m_pObject unchecked because Synchronize calls them only after testing it.
 */
#include "gamelib/renderlib/AfterEffectRenderSection.h"

#include "engine/render/Texture.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/RenderTargetInterface.h"

namespace RenderLib {

// The light is written to the update copy, so the render side sees it only after the next
// SwapIndices in Synchronize.
void MotionBlurRenderSection::OnDefaultLightFound() {
  if (m_pObject) m_pObject->UpdateSide().SetLight(GetDefaultLight());
}
void MotionBlurRenderSection::BindInputTextures() {
  if (!m_pEffect) return;
  m_pEffect->SetInputTexture(GetTargets().inputColour);
  m_pEffect->SetInputDepthTexture(GetTargets().inputDepth);
  // The scene's depth buffer goes with the scene's depth colour the pass
  // reads (never with a depth buffer read as the texture itself).
  RenderTargetInterface* targets = GetWorld() ? GetWorld()->GetRenderTargets() : nullptr;
  // The depth buffer is passed only when the bound depth input is this very texture. With any
  // other input, or without render targets, the effect gets null.
  ORV::ITexture* depthColour = targets ? targets->GetTexture(kSceneDepthColour) : nullptr;
  m_pEffect->SetDepthBuffer(depthColour && GetTargets().inputDepth == depthColour
                                ? dynamic_cast<ORV::IDepthStencil*>(targets->GetTexture(kSceneDepth))
                                : nullptr);
}
bool MotionBlurRenderSection::EnableCondition() { return m_pObject->RenderSide().m_oParams.m_bActive; }
int32_t MotionBlurRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera,
                                        const std::vector<uint32_t>*, float, float) {
  // Fog comes first because the glow below is made with it. Without a folded fog section, or
  // without an effect to receive it, the pointer stays null and the pass draws unfogged.
  ORV::AFX_EffectBased_Fog* fog = m_pFoldedFog && m_pEffect ? m_pFoldedFog->PrepareFolded(camera) : nullptr;
  // The bloom's glow comes from the picture this pass reads, fogged as this
  // pass fogs it.
  float strength = 0.0f;
  // The picture is asked for only when RenderEffect will have a device and an enabled section, so
  // no glow is made for a pass that does not draw. PrepareFolded fills in strength on success;
  // otherwise it stays 0.
  ORV::ITexture* glow =
      m_pFoldedBloom && m_pEffect && IsRenderEnabled() && device
          ? m_pFoldedBloom->PrepareFolded(device, camera, GetTargets().inputColour, GetTargets().inputDepth, fog,
                                          nullptr, strength)
          : nullptr;
  // Nothing drawn over the background since the last frame's blur: the
  // far plane's pixels hold its one colour.
  const bool plain = GetWorld() && !GetWorld()->TakeBackgroundCovered();
  // These must be set before RenderEffect, which draws with whatever the effect then holds.
  if (m_pEffect) {
    m_pEffect->SetFog(fog);
    m_pEffect->SetGlow(glow, strength);
    m_pEffect->SetPlainBackground(plain);
  }
  RenderEffect(device, camera);
  // The fog, glow and depth buffer are lent for this one draw. Left in place, they would carry
  // over to a later render that has nothing folded into it.
  if (m_pEffect) {
    m_pEffect->SetFog(nullptr);
    m_pEffect->SetGlow(nullptr, 0.0f);
    m_pEffect->SetDepthBuffer(nullptr);
    m_pEffect->SetPlainBackground(false);
  }
  return 1;
}

void FogRenderSection::OnDefaultLightFound() {
  if (m_pObject) m_pObject->UpdateSide().SetLight(GetDefaultLight());
}
void FogRenderSection::BindInputTextures() {
  if (!m_pEffect) return;
  m_pEffect->SetInputTexture(GetTargets().inputColour);
  m_pEffect->SetInputDepthTexture(GetTargets().inputDepth);
}
int32_t FogRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>*,
                                 float, float) {
  // The bloom's glow comes from the picture this pass leaves: the one it
  // reads, fogged.
  float strength = 0.0f;
  // The fog is prepared here only for the sake of the glow, whose source must be fogged like this
  // pass's result. No camera means no fog, and then no glow either.
  ORV::AFX_EffectBased_Fog* fog = m_pFoldedBloom && m_pEffect && IsRenderEnabled() && device && camera
                                      ? PrepareFolded(camera)
                                      : nullptr;
  ORV::ITexture* glow = fog ? m_pFoldedBloom->PrepareFolded(device, camera, GetTargets().inputColour,
                                                            GetTargets().inputDepth, fog, nullptr, strength)
                            : nullptr;
  if (m_pEffect) m_pEffect->SetGlow(glow, strength);
  RenderEffect(device, camera);
  if (m_pEffect) m_pEffect->SetGlow(nullptr, 0.0f);
  return 1;
}
// Works on the render-side copy and draws nothing. The blur and depth-of-field passes call it when
// they apply the fog themselves.
ORV::AFX_EffectBased_Fog* FogRenderSection::PrepareFolded(const ORV::CCamera* camera) {
  if (!m_pObject || !camera) return nullptr;
  CKD_Fog& fog = m_pObject->RenderSide();
  return fog.Prepare(camera);
}
bool FogRenderSection::EnableCondition() {
  const CKD_Fog& fog = m_pObject->RenderSide();
  // An active fog without a light stays switched off, so the section waits until
  // OnDefaultLightFound has supplied one and a synchronisation has passed it on.
  return fog.m_oParams.m_bActive && fog.GetLight();
}

void BloomRenderSection::OnDefaultLightFound() {
  if (m_pObject) m_pObject->UpdateSide().SetLight(GetDefaultLight());
}
void BloomRenderSection::BindInputTextures() {
  if (!m_pEffect) return;
  m_pEffect->SetInputTexture(GetTargets().inputColour);
  RenderTargetInterface* targets = GetWorld() ? GetWorld()->GetRenderTargets() : nullptr;
  // The user source is bound whether or not it is enabled; it is null when the world has no render
  // targets.
  m_pEffect->SetUserSourceTexture(targets ? targets->GetTexture(kGlowTarget) : nullptr);
}
// All conditions must hold: an effect able to hand over its glow, a light, and parameters that ask
// for the glow alone. Otherwise the bloom needs its own pass.
bool BloomRenderSection::CanFold() const {
  if (!m_pObject || !m_pEffect || !m_pEffect->CanFoldGlow()) return false;
  const CKD_Bloom& bloom = m_pObject->RenderSide();
  return bloom.GetLight() && bloom.IsGlowOnly();
}
ORV::ITexture* BloomRenderSection::PrepareFolded(ORV::CRenderDevice* device, const ORV::CCamera* camera,
                                                 ORV::ITexture* source, ORV::ITexture* depth,
                                                 const ORV::AFX_EffectBased_Fog* fog,
                                                 const ORV::AFX_EffectBased_DOF* dof, float& strength) {
  if (!m_pObject) return nullptr;
  // Prepare must come before RenderGlow, since it hands back the effect with this frame's
  // parameters. If either step fails, strength is left as the caller set it.
  ORV::AFX_EffectBased_Bloom* fx = m_pObject->RenderSide().Prepare(camera);
  if (!fx || !fx->RenderGlow(device, source, depth, fog, dof)) return nullptr;
  strength = fx->GetBlurStrength();
  return fx->GetGlowTarget();
}
bool BloomRenderSection::EnableCondition() {
  const CKD_Bloom& bloom = m_pObject->RenderSide();
  const CKD_Bloom::SKD_Params& p = bloom.m_oParams;
  // The master switch and a light are both required, and at least one of bloom, colour table or
  // user source must be on. With the master switch on and a light but none of the three, the pass
  // is skipped.
  return p.m_bEffectActive && bloom.GetLight() && (p.m_bBloomEnable || p.m_bCLUTEnable || p.m_bUserSourceEnabled);
}

void DofRenderSection::BindInputTextures() {
  if (m_pEffect) m_pEffect->SetTextures(GetTargets().inputColour, GetTargets().inputDepth);
}
bool DofRenderSection::EnableCondition() { return m_pObject->RenderSide().m_oParams.m_bActive; }
int32_t DofRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>*,
                                 float, float) {
  ORV::AFX_EffectBased_Fog* fog = m_pFoldedFog && m_pEffect ? m_pFoldedFog->PrepareFolded(camera) : nullptr;
  // The bloom's glow comes from the picture this pass leaves: its bright
  // pass blurs and fogs what this pass reads as this pass does.
  float strength = 0.0f;
  // The glow must be made from the blurred picture, so without a prepared depth-of-field effect no
  // glow is asked for, even when a bloom is folded in.
  const ORV::AFX_EffectBased_DOF* dof =
      m_pFoldedBloom && m_pEffect && m_pObject && IsRenderEnabled() && device ? m_pObject->RenderSide().Prepare()
                                                                               : nullptr;
  ORV::ITexture* glow = dof ? m_pFoldedBloom->PrepareFolded(device, camera, GetTargets().inputColour,
                                                            GetTargets().inputDepth, fog, dof, strength)
                            : nullptr;
  if (m_pEffect) {
    m_pEffect->SetFog(fog);
    m_pEffect->SetGlow(glow, strength);
  }
  RenderEffect(device, camera);
  // The effect is cleared of both borrowed inputs again, so the next render starts without them.
  if (m_pEffect) {
    m_pEffect->SetFog(nullptr);
    m_pEffect->SetGlow(nullptr, 0.0f);
  }
  return 1;
}

void WaterDropRenderSection::BindInputTextures() {
  if (m_pEffect) m_pEffect->SetInputTexture(GetTargets().inputColour);
}
bool WaterDropRenderSection::EnableCondition() { return m_pObject->RenderSide().m_oParams.m_bDoRender; }

int32_t FlareRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>*,
                                   float, float) {
  if (!IsRenderEnabled()) return 1;
  // The bound depth output chooses the mode. This branch runs only the occlusion test and returns
  // before RenderEffect, so it must do for itself the object, device and effect checks and the
  // first initialisation.
  if (GetTargets().depth) {
    if (!m_pObject || !device) return 1;
    CKD_Flare& flare = m_pObject->RenderSide();
    ORV::AFX_EffectBased_Flare* fx = flare.GetEffect();
    if (!fx) return 1;
    if (!fx->IsInitialized()) fx->Initialize(device, true);
    // The settings are applied before the occlusion test, which then takes the frame time and
    // occlusion switch from the same render-side copy.
    flare.Apply();
    fx->RenderOcclusion(device, flare.m_fFrameTime, flare.m_bOcclusion);
    return 1;
  }
  RenderEffect(device, camera);
  return 1;
}
bool FlareRenderSection::EnableCondition() {
  const CKD_Flare& flare = m_pObject->RenderSide();
  // Either the glow or the flares are enough to keep the section on; with both off, or no effect,
  // it is switched off.
  return flare.GetEffect() && (flare.m_oConfig.m_bGlowActive || flare.m_oConfig.m_bFlaresActive);
}

}  // namespace RenderLib
