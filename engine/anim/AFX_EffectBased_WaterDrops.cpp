/*
 * Keeps a drop texture that fades a little on each update, collects new drop sprites, and is then
 * used by a full-screen pass over the picture. m_pUpdateDevice ties the methods together:
 * BeginDropUpdate sets it, DrawSingleDrop needs it, EndDropUpdate clears it, and Render refuses to
 * run while it is set. Between begin and end the drop texture is the render target, with the
 * previous targets and states held by two member contexts. If the effect file fails to load, the
 * fade and Render are skipped, but drops can still be drawn into the texture.
 */
#include "engine/anim/AFX_EffectBased_WaterDrops.h"

#include <algorithm>

#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"
#include "orv/GColor.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// Indexed by the parameter enum in the header, so both must keep the same order. The last entry
// repeats "DropTexture": kDrop serves Render and kDropMix serves the fade, yet both look up the
// same effect parameter.
const char* const kDropParamNames[] = {"SourceTexture", "DropTexture", "LightDir",  "SpecularExp",
                                       "SpecularPower", "DistortionConstant", "ConstPersistence", "ConstColor",
                                       "DropTexture"};

// SetRenderState takes its value as a pointer, so integer states are carried in the pointer's
// bits.
void* DropState(uintptr_t v) { return reinterpret_cast<void*>(v); }

// A result of 0 makes DrawPass draw nothing.
pl::gfx::FxHandle DropFirstPass(const EffectWrapper* fx, pl::gfx::FxHandle technique) {
  return fx && technique ? fx->GetEffect()->GetPass(technique, 0) : 0;
}

// Adding 0.5 rounds to the nearest byte: 1/128 gives 2.49 and is cut to 2, 1/255 gives 1.5 and is
// cut to 1.
uint8_t DropColourByte(float c) { return static_cast<uint8_t>(std::clamp(c * 255.0f + 0.5f, 0.0f, 255.0f)); }

}  // namespace

AFX_EffectBased_WaterDrops::AFX_EffectBased_WaterDrops() {
  unsigned width, height;
  AfterFXBackBufferSize(width, height);
  // The third is rounded to a power of two per axis: 1280 x 720 gives 426 x 240, then 512 x 256.
  // With no known back-buffer size the result is 1 x 1.
  m_pDropTexture = AfterFXCreateTarget(AfterFXRoundSize(width / 3), AfterFXRoundSize(height / 3), TEXFMT_A8R8G8B8);
  if (!LoadEffect("WaterDrops.fx")) return;
  m_hTechnique = Technique("WaterDrops");
  for (unsigned i = 0; i < kParamCount; ++i) m_ahParams[i] = Param(kDropParamNames[i]);
  m_hConstBlend = Technique("TextureMix_ConstBlend");
  m_hConstPersistence = Technique("TextureMix_ConstPersistence");
}

AFX_EffectBased_WaterDrops::~AFX_EffectBased_WaterDrops() {
  // An open update still has the drop texture bound, so the earlier targets come back before the
  // texture is released.
  if (m_pUpdateDevice) EndDropUpdate();
  AfterFXHoldTexture(m_pInputTexture, nullptr);
  AfterFXHoldTexture(m_pDropSprite, nullptr);
  if (m_pDropTexture) m_pDropTexture->Release();
}

AfterFXBase* AFX_EffectBased_WaterDrops::Create() {
  return GMemNew<AFX_EffectBased_WaterDrops>(gmem, __FILE__, __LINE__, __func__);
}

unsigned AFX_EffectBased_WaterDrops::GetClassId() const { return ClassId::AFX_EffectBased_WaterDrops; }

// Averages the direction with (0, 0, 1), which gives the half-way vector only for a direction of
// unit length. For example (1, 0, 0) becomes (0.5, 0, 0.5), then about (0.707, 0, 0.707).
void AFX_EffectBased_WaterDrops::SetLightDirInViewSpace(const GVector3& d) {
  GVector3 half(d.x * 0.5f, d.y * 0.5f, d.z * 0.5f + 0.5f);
  // A direction straight against the view axis has no half-way vector.
  m_vLightHalf = half.Length2() > 0.0f ? half.Normalized() : GVector3(0.0f, 0.0f, 0.0f);
}

void AFX_EffectBased_WaterDrops::BeginDropUpdate(CRenderDevice* device) {
  // A second begin without an end, or no drop texture: nothing to update.
  if (!device || m_pUpdateDevice || !m_pDropTexture) return;
  m_pUpdateDevice = device;
  // Targets are opened before states, and EndDropUpdate closes them in the opposite order.
  m_oUpdateTargets.Open(device);
  m_oUpdateStates.OpenContext(device);
  device->Resolve(0x10002);
  m_oUpdateTargets.Set(m_pDropTexture);

  if (m_pEffect) {
    EffectWrapper& fx = *m_pEffect;
    const float persistence[4] = {m_fNormalPersistence, m_fNormalPersistence, m_fNormalPersistence,
                                  m_fAlphaPersistence};
    const float constColour[4] = {1.0f / 128.0f, 1.0f / 128.0f, 1.0f / 255.0f, 0.0f};
    fx.SetVector4Param(m_ahParams[kConstPersistence], persistence);
    fx.SetVector4Param(m_ahParams[kConstColor], constColour);
    const GColor packed(DropColourByte(constColour[0]), DropColourByte(constColour[1]),
                        DropColourByte(constColour[2]), DropColourByte(constColour[3]));
    pl::gfx::FxHandle technique;
    // With the drop texture bound as target 0, the fade can be done in place by the blend unit,
    // without sampling the texture. Otherwise the texture is read as a shader input and written
    // back with blending off.
    if (m_hConstPersistence && device->GetRenderTarget(0) == m_pDropTexture) {
      m_oUpdateStates.SetRenderState(RS_ALPHABLENDENABLE, DropState(1), 0);
      m_oUpdateStates.SetRenderState(RS_BLENDFACTOR, DropState(packed.Get()), 0);
      m_oUpdateStates.SetRenderState(RS_SRCBLEND, DropState(BLEND_BLENDFACTOR), 0);
      m_oUpdateStates.SetRenderState(RS_DESTBLEND, DropState(BLEND_INVSRCCOLOR), 0);
      technique = m_hConstPersistence;
    } else {
      // Without the persistence technique its vector parameter may not be there either, so the two
      // values are also sent as separate floats, looked up by name at this point.
      if (!m_hConstPersistence) {
        const HwHandle normal = fx.GetParamIndexByName("NormalPersistence");
        const HwHandle alpha = fx.GetParamIndexByName("AlphaPersistence");
        fx.SetFloatParam(normal, m_fNormalPersistence);
        fx.SetFloatParam(alpha, m_fAlphaPersistence);
      }
      fx.SetTextureParam(m_ahParams[kDropMix], m_pDropTexture);
      m_oUpdateStates.SetRenderState(RS_ALPHABLENDENABLE, nullptr, 0);
      technique = m_hConstBlend;
    }
    m_oUpdateStates.SetRenderState(RS_ALPHATESTENABLE, nullptr, 0);
    m_oUpdateStates.SetRenderState(RS_ZENABLE, nullptr, 0);
    m_oUpdateStates.SetRenderState(RS_ZWRITEENABLE, nullptr, 0);
    // BeginTechnique accepts 0 and would begin whatever technique the effect had current, so a
    // missing one is ruled out first.
    if (technique && BeginTechnique(technique)) {
      DrawPass(device, DropFirstPass(m_pEffect, technique));
      EndEffect();
    }
  }
  // These states are for the sprites that follow and replace the blending set for the fade. They
  // stand outside the effect check so that drops blend by their alpha even when no effect was
  // loaded.
  m_oUpdateStates.SetRenderState(RS_ALPHATESTENABLE, nullptr, 0);
  m_oUpdateStates.SetRenderState(RS_CULLMODE, DropState(CULL_NONE), 0);
  m_oUpdateStates.SetRenderState(RS_ALPHABLENDENABLE, DropState(1), 0);
  m_oUpdateStates.SetRenderState(RS_BLENDOP, DropState(BLENDOP_ADD), 0);
  m_oUpdateStates.SetRenderState(RS_SRCBLEND, DropState(BLEND_SRCALPHA), 0);
  m_oUpdateStates.SetRenderState(RS_DESTBLEND, DropState(BLEND_INVSRCALPHA), 0);
  // The flag starts out true, so the first update gives the new texture defined contents. Clearing
  // after the fade means nothing the fade wrote survives.
  if (m_bClearPending) {
    // The flat normal (0.5, 0.5, 1) with no water.
    device->ClearRenderTarget(7, GColor(128, 128, 255, 0), 1.0f, 0);
    m_bClearPending = false;
  }
  m_bSpriteMode = false;
}

// Centres the sprite on the given fraction of the drop texture. A sprite 64 wide at scale 0.5 has
// a half width of 16, so x = 0.5 on a texture 512 wide covers 240 to 272.
void AFX_EffectBased_WaterDrops::DrawSingleDrop(float x, float y, float alpha, float scale) {
  CRenderDevice* device = m_pUpdateDevice;
  if (!device || !m_pDropSprite || !m_pDropTexture) return;
  // 2D mode starts with the first drop, so an update without drops never enters it. The flag tells
  // EndDropUpdate whether an End2d is owed.
  if (!m_bSpriteMode) {
    device->Begin2d(TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXADDRESS_WRAP, TEXADDRESS_WRAP);
    m_bSpriteMode = true;
  }
  // The halving is done in integers: a sprite 33 wide is drawn 32 wide at scale 1, and one that is
  // a single texel wide is not drawn.
  const float halfWidth = float(m_pDropSprite->GetWidth(0) / 2) * scale;
  const float halfHeight = float(m_pDropSprite->GetHeight(0) / 2) * scale;
  // A sprite of no size (or a NaN scale) has nothing to draw.
  if (!(halfWidth > 0.0f && halfHeight > 0.0f)) return;
  const float cx = x * float(m_pDropTexture->GetWidth(0)), cy = y * float(m_pDropTexture->GetHeight(0));
  // Out-of-range (or NaN) alphas are held to the byte's range.
  const float a = alpha >= 0.0f ? std::min(alpha, 1.0f) : 0.0f;
  device->DrawSprite2d(m_pDropSprite, cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight,
                       GColor(255, 255, 255, static_cast<uint8_t>(a * 255.0f)));
}

// Does nothing without an open update, so a repeated call is harmless. 2D mode ends and the
// resolve runs while the drop texture is still the target; only then are the states and targets
// put back.
void AFX_EffectBased_WaterDrops::EndDropUpdate() {
  CRenderDevice* device = m_pUpdateDevice;
  if (!device) return;
  if (m_bSpriteMode) {
    device->End2d();
    m_bSpriteMode = false;
  }
  device->Resolve(0x1001E);
  m_oUpdateStates.CloseContext();
  m_oUpdateTargets.Close();
  m_pUpdateDevice = nullptr;
}

void AFX_EffectBased_WaterDrops::Render(CRenderDevice* device, const CCamera*, unsigned) {
  if (!device || !m_pEffect || !m_pDropTexture || m_pUpdateDevice) return;
  EffectWrapper& fx = *m_pEffect;
  // Being local, this context also covers the early return below when the technique cannot begin.
  CRenderDeviceStateContext states(device);
  fx.SetVector3Param(m_ahParams[kLightDir], m_vLightHalf);
  fx.SetFloatParam(m_ahParams[kSpecularExp], m_fSpecularExp);
  fx.SetFloatParam(m_ahParams[kSpecularPower], m_fSpecularPower);
  fx.SetFloatParam(m_ahParams[kDistortion], m_fDistortionConstant);
  ITexture* source = m_pInputTexture;
  // With no input texture set, the picture is taken from the render target bound at the time of
  // the call.
  if (!source) {
    device->Resolve(0x10002);
    source = device->GetRenderTarget(0);
  }
  fx.SetTextureParam(m_ahParams[kSource], source);
  fx.SetTextureParam(m_ahParams[kDrop], m_pDropTexture);
  AfterFXOverwriteStates(states);
  if (!BeginTechnique(m_hTechnique)) return;
  // If the technique was not found, BeginTechnique may still succeed, but the pass handle is then
  // 0 and no quad is drawn.
  DrawPass(device, DropFirstPass(m_pEffect, m_hTechnique));
  EndEffect();
}

}  // namespace ORV
