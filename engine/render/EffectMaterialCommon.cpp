// What the effect materials share: render states, blends, textures, lights.
#include "engine/render/EffectMaterialCommon.h"

#include <cmath>

#include "engine/render/MaterialColor.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "orv/ClassIds.h"
#include "orv/GVector.h"

namespace ORV {

// The value travels in the pointer argument itself, not as an address to read from, with a size of
// 4 bytes. Without a device the call does nothing.
void SetMaterialRenderState(const CRenderDeviceStateContext& context, eRenderStateBlend state, uintptr_t value) {
  // The context is a scope marker; setting a state through it changes the
  // device's current level, not the context.
  if (context.GetRenderDevice())
    const_cast<CRenderDeviceStateContext&>(context).SetRenderState(state, reinterpret_cast<void*>(value), 4);
}

void SetMaterialRenderState(const CRenderDeviceStateContext& context, eRenderStateMisc state, uintptr_t value) {
  if (context.GetRenderDevice())
    const_cast<CRenderDeviceStateContext&>(context).SetRenderState(state, reinterpret_cast<void*>(value), 4);
}

// With withCull false the context's current cull mode stays as it is; the blend states are sent
// either way.
void SMaterialBlend::Apply(const CRenderDeviceStateContext& context, bool withCull) const {
  if (withCull) SetMaterialRenderState(context, RS_CULLMODE, static_cast<uintptr_t>(m_eCullMode));
  SetMaterialRenderState(context, RS_ALPHABLENDENABLE, 1);
  SetMaterialRenderState(context, RS_SRCBLEND, static_cast<uintptr_t>(m_eSrcBlend));
  SetMaterialRenderState(context, RS_DESTBLEND, static_cast<uintptr_t>(m_eDstBlend));
  SetMaterialRenderState(context, RS_BLENDFACTOR, m_uSrcBlendFactor);
}

void SwapMaterialTexture(const ITexture*& slot, const ITexture* texture) {
  // Taking the new reference before dropping the old one keeps a texture alive when it is put into
  // the slot that already holds its last reference.
  if (texture) texture->AddRef();
  const ITexture* old = slot;
  slot = texture;
  if (old) old->Release();
}

void ReleaseMaterialTexture(const ITexture*& slot) { SwapMaterialTexture(slot, nullptr); }

void CollectDirectionalLights(const CRenderDevice& device, SMaterialLights& out) {
  out = SMaterialLights{};
  for (unsigned i = 0; i < device.GetLightsNum() && out.count < 4; ++i) {
    const IRenderLight* light = device.GetLight(i);
    const Object* object = light ? light->GetLightObject() : nullptr;
    if (!object || object->GetClassId() != ClassId::CDirectionalLight) continue;
    // The slot is claimed before the enabled test, so a disabled light still uses one of the four.
    // Enabled, disabled, enabled gives count 3 and enable flags 1, 0, 1, 0; with five directional
    // lights the fifth is dropped even if the first is disabled.
    const unsigned n = out.count++;
    if (!light->IsLightEnabled()) continue;  // its elements stay zero
    GVector3 direction = light->GetLightWorldMatrix().GetZAxis();
    const float length = direction.Length();
    // A zero-length axis stays zero instead of being divided by zero.
    if (length > 0.0f) direction = direction * (1.0f / length);
    out.directions[n][0] = direction.x;
    out.directions[n][1] = direction.y;
    out.directions[n][2] = direction.z;
    MaterialColorToFloats(light->GetLightColor(), out.colours[n]);
    out.enable[n] = 1;
  }
}

void UploadDirectionalLights(EffectWrapper& effect, const CRenderDevice* device, HwHandle direction,
                             HwHandle colour, HwHandle enable) {
  SMaterialLights lights;
  // Without a device the lights keep their zero defaults, so count is 0 and only the enable flags
  // can be sent.
  if (device) CollectDirectionalLights(*device, lights);
  if (direction && lights.count) {
    GVector3 d[4];
    for (unsigned i = 0; i < lights.count; ++i) d[i] = GVector3(lights.directions[i][0], lights.directions[i][1], lights.directions[i][2]);
    effect.SetVector3ArrayParam(direction, d, lights.count);
  }
  if (colour && lights.count) effect.SetVector4ArrayParam(colour, &lights.colours[0][0], lights.count);
  // All four flags go out even when count is 0, which turns off lights left enabled in the effect
  // by an earlier upload; the old directions and colours stay there.
  if (enable) effect.SetIntArrayParam(enable, lights.enable, 4);
}

// The first match wins, and the result points into the caller's table.
const SNamedTechnique* FindNamedTechnique(const SNamedTechnique* table, unsigned count, const TString<char>& name) {
  for (unsigned i = 0; i < count; ++i)
    if (name == table[i].name) return &table[i];
  return nullptr;
}

void SetMaterialColorParam(EffectWrapper& effect, HwHandle index, const GColor& colour) {
  // Index 0 stands for a parameter that was not found, so the colour is skipped.
  if (!index) return;
  float v[4];
  MaterialColorToFloats(colour, v);
  effect.SetVector4Param(index, v);
}

}  // namespace ORV
