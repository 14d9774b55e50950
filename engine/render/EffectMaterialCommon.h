// What the effect materials share: render states through a state context,
// the blend settings they keep, reference-counted texture slots, and the
// upload of the device's directional lights into the lighting materials'
// effects.
#pragma once

#include <cstdint>

#include "engine/render/EffectWrapper.h"
#include "engine/render/Material.h"
#include "orv/GColor.h"
#include "orv/TString.h"

namespace ORV {

class ITexture;

// Sets an engine render state through the context when it has a device.
ORV_API void SetMaterialRenderState(const CRenderDeviceStateContext& context, eRenderStateBlend state, uintptr_t value);
ORV_API void SetMaterialRenderState(const CRenderDeviceStateContext& context, eRenderStateMisc state, uintptr_t value);

// The blend and cull settings of a fixed-layout effect material.
struct ORV_API SMaterialBlend {
  eCullMode m_eCullMode = CULL_NONE;
  eBlendFactor m_eSrcBlend = BLEND_SRCALPHA;
  uint32_t m_uSrcBlendFactor = 0xFFFFFFFFu;
  eBlendFactor m_eDstBlend = BLEND_INVSRCALPHA;
  uint32_t m_uDstBlendFactor = 0xFFFFFFFFu;

  // Cull mode (when withCull), alpha blending on, source and destination
  // blend and the blend factor (the source blend's factor colour), in that
  // order. The destination's factor colour is kept but never sent.
  void Apply(const CRenderDeviceStateContext& context, bool withCull) const;
};

// Replaces a held texture: the new one gains its reference first.
ORV_API void SwapMaterialTexture(const ITexture*& slot, const ITexture* texture);
// Drops a held texture.
ORV_API void ReleaseMaterialTexture(const ITexture*& slot);
// The texture as the wrapper's texture setter takes it.
inline ITexture* MutableTexture(const ITexture* texture) { return const_cast<ITexture*>(texture); }

// Up to four directional lights of the device's list, in order (other kinds
// skipped): direction (the light's z axis, normalised) and colour of each
// enabled one, enable flags 1 for those, 0 for disabled ones and for every
// element past the last light. The intensity is not applied.
struct SMaterialLights {
  float directions[4][3] = {};
  float colours[4][4] = {};
  int32_t enable[4] = {};
  unsigned count = 0;
};
ORV_API void CollectDirectionalLights(const CRenderDevice& device, SMaterialLights& out);
// Sends the lights: direction and colour arrays (count elements) and the
// four enable flags, each only when its index is not 0.
ORV_API void UploadDirectionalLights(EffectWrapper& effect, const CRenderDevice* device, HwHandle direction,
                                     HwHandle colour, HwHandle enable);

// A technique a material knows by name, with the one property of it that
// the material keeps (the texture scroll, vertex colours...).
struct SNamedTechnique {
  const char* name;
  bool flag;
};
// The entry of the table that has the name, or null.
ORV_API const SNamedTechnique* FindNamedTechnique(const SNamedTechnique* table, unsigned count,
                                                  const TString<char>& name);
template <unsigned N>
const SNamedTechnique* FindNamedTechnique(const SNamedTechnique (&table)[N], const TString<char>& name) {
  return FindNamedTechnique(table, N, name);
}

// Four floats of a colour sent as a vector.
ORV_API void SetMaterialColorParam(EffectWrapper& effect, HwHandle index, const GColor& colour);

}  // namespace ORV
