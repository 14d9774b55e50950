// The per-draw upload of the parameter-block effect material: everything
// its effect declared, read from the material and the render device, sent
// through the effect wrapper's value cache (matrices always).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/EffectMaterialCommon.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/MaterialColor.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "orv/ClassIds.h"
#include "orv/GVector.h"

namespace ORV {

// The matrices go last: each is sent directly and marks the wrapper
// changed, after which the value cache passes every value on. Sent first,
// they would make the cache useless for the rest of the draw.
void NGEffectMaterial::UpdateParameters(const CRenderDeviceStateContext& context) {
  UpdateInternalParameters(context);
  UpdateLightParameters(context);
  UpdateInstanceParameters(context);
  UpdateResourceParameters(context);
  UpdateExternalParameters(context);
  UpdateRenderStateParameters(context);
  UpdateMatrixParameters(context);
}

// Walks the parameter table and sends each entry straight out of the block m_aParams. An entry's
// position counts four-byte words while its size counts bytes, so the two are brought to the same
// unit before the range check.
void NGEffectMaterial::UpdateInternalParameters(const CRenderDeviceStateContext& context) {
  if (!m_pEffect || !m_pParamsInfo) return;
  const CRenderDevice* device = context.GetRenderDevice();
  for (const CMaterialParamsInfo::Entry& e : m_pParamsInfo->GetInternalParams()) {
    const unsigned at = static_cast<unsigned>(e.m_iPosition);
    // Rounds the byte size up to whole words: 16 bytes take 4 words, 6 bytes take (6 + 3) / 4 = 2.
    const unsigned words = (e.m_uSize + 3) / 4;
    // Entries that do not lie wholly inside the block are skipped. The room left is found by
    // subtraction, which cannot wrap because at > size is tested first; at + words could. In a
    // block of 10 words, an entry at 8 that needs 3 words fails, since only 2 remain.
    if (e.m_iPosition < 0 || at > m_aParams.size() || words > m_aParams.size() - at) continue;
    const void* value = m_aParams.data() + at;
    float ambient[4];
    // The size test matters because four floats are copied out below; a smaller ambient parameter
    // is sent unscaled.
    if ((e.m_iId == IMP_v4MaterialAmbient || e.m_iId == IMP_v4SecMaterialAmbient) && e.m_uSize >= 16) {
      // Ambient colours are scaled by the scene's global ambient.
      float global[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      if (device) MaterialColorToFloats(device->GetGlobalAmbient(), global);
      // Scaling happens in a local copy so the block keeps the material's own colour. Done in
      // place, it would compound on every draw: 0.5 under a global 0.5 would go out as 0.25, then
      // 0.125.
      std::memcpy(ambient, value, sizeof ambient);
      for (int i = 0; i < 4; ++i) ambient[i] *= global[i];
      value = ambient;
    }
    m_pEffect->SetRawValue(e.m_hParam, value, e.m_uSize);
  }
}

// Shared by the normal and the shadow upload. Both callers test m_pEffect and the palette handle
// first, and the effect is used here without another test.
void NGEffectMaterial::SendSkinPalette(const CRenderDevice& device) {
  const CGrowableArray<GMatrix>* palette = device.GetSkinMatrixPalette();
  const EffectWrapper::SFXParam* p = m_pEffect->GetParam(m_oHandles.m_hSkinMatrixPalette);
  if (!palette || palette->empty() || !p) return;
  // Capped at what the effects hold and at what this effect declares.
  const unsigned count = std::min({palette->size(), kMaxSkinMatrices, p->m_uSize / 64u});
  // A matrix takes 64 bytes, 16 floats of 4. With 80 bones in the palette, a parameter of 1920
  // bytes receives 1920 / 64 = 30 matrices and one of 3648 bytes receives 57. A parameter smaller
  // than one matrix gives 0 and nothing is sent.
  if (count) m_pEffect->SetMatrixArrayParam(m_oHandles.m_hSkinMatrixPalette, palette->data(), count);
}

void NGEffectMaterial::UpdateMatrixParameters(const CRenderDeviceStateContext& context) {
  const CRenderDevice* device = context.GetRenderDevice();
  if (!m_pEffect || !device) return;
  const SHandles& h = m_oHandles;
  const GMatrix& world = device->GetTransform(TRANSFORM_WORLD);
  if (h.m_hWorld) m_pEffect->SetMatrixParam(h.m_hWorld, world);
  if (h.m_hWorldI) m_pEffect->SetMatrixParam(h.m_hWorldI, device->GetTransform(TRANSFORM_INVWORLD));
  if (h.m_hWorldViewProj) m_pEffect->SetMatrixParam(h.m_hWorldViewProj, device->GetTransform(TRANSFORM_WORLDVIEWPROJ));
  if (h.m_hViewProj) m_pEffect->SetMatrixParam(h.m_hViewProj, device->GetTransform(TRANSFORM_VIEWPROJ));
  if (h.m_hWorldCamPos) m_pEffect->SetVector3Param(h.m_hWorldCamPos, device->GetCameraPosition());
  if (h.m_hWorldToShadowmap) m_pEffect->SetMatrixParam(h.m_hWorldToShadowmap, device->GetWorldToShadowMapMatrix());
  // Built here from two device matrices: world is the left factor because a point goes from object
  // to world space first, then into the shadow map.
  if (h.m_hObjToShadowmap) m_pEffect->SetMatrixParam(h.m_hObjToShadowmap, world * device->GetWorldToShadowMapMatrix());
  if (h.m_hLightingMapWorld) m_pEffect->SetMatrixParam(h.m_hLightingMapWorld, device->GetLightingMapWorld());
  if (h.m_hSkinMatrixPalette) SendSkinPalette(*device);
}

void NGEffectMaterial::UpdateLightParameters(const CRenderDeviceStateContext& context) {
  const SHandles& h = m_oHandles;
  if (!m_pEffect || (!h.m_hLightDirection && !h.m_hLightPosition && !h.m_hLightEnable)) return;
  // Without a light these defaults go out with element 0 still enabled, so the effect is lit in
  // white. The direction is normalised below like a real one: (0, 0.5, 1) has length 1.118 and
  // becomes about (0, 0.447, 0.894).
  GVector3 direction(0.0f, 0.5f, 1.0f);
  GVector3 position(0.0f, 10.0f, 0.0f);
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Only light 0 is uploaded, so elements 1 to 3 are switched off rather
  // than left lighting with whatever they held before.
  int32_t enable[4] = {1, 0, 0, 0};
  const CRenderDevice* device = context.GetRenderDevice();
  const IRenderLight* light = device && device->GetLightsNum() ? device->GetLight(0) : nullptr;
  if (light) {
    const Object* object = light->GetLightObject();
    const bool directional = object && object->GetClassId() == ClassId::CDirectionalLight;
    // A first light of another kind switches element 0 off. Its direction and position are still
    // sent, and the colour stays white.
    enable[0] = directional ? 1 : 0;
    if (directional) {
      const GColor c = light->GetLightColor();
      const float intensity = light->GetLightIntensity();
      // Brings 0 to 255 down to 0 to 1 and applies the intensity without clamping: red 255 at
      // intensity 2 is sent as 2.0. The fourth component stays 1.
      colour[0] = c.GetRed() * intensity / 255.0f;
      colour[1] = c.GetGreen() * intensity / 255.0f;
      colour[2] = c.GetBlue() * intensity / 255.0f;
    }
    const GMatrix& m = light->GetLightWorldMatrix();
    // The effect expects the vector towards the light, hence the negated z axis.
    direction = m.GetZAxis() * -1.0f;
    position = m.GetTranslation();
  }
  const float length = direction.Length();
  // A scaled world matrix gives an axis that is not of unit length. A zero axis is sent as it is,
  // which avoids a division by zero.
  if (length > 0.0f) direction = direction * (1.0f / length);
  if (h.m_hLightDirection) m_pEffect->SetVector3ArrayParam(h.m_hLightDirection, &direction, 1);
  if (h.m_hLightPosition) m_pEffect->SetVector3ArrayParam(h.m_hLightPosition, &position, 1);
  if (h.m_hLightColor) m_pEffect->SetVector4ArrayParam(h.m_hLightColor, colour, 1);
  if (h.m_hLightEnable) m_pEffect->SetIntArrayParam(h.m_hLightEnable, enable, 4);
}

void NGEffectMaterial::UpdateInstanceParameters(const CRenderDeviceStateContext& context) {
  if (!m_pEffect || !m_oHandles.m_hNumIndicesOfOneInstance) return;
  const CRenderDevice* device = context.GetRenderDevice();
  // Without an instance buffer the value is 3, the indices of a single triangle.
  float indices = 3.0f;
  if (device && device->GetInstanceBuffer()) {
    const IIndexBuffer* buffer = device->GetIndexBuffer();
    const unsigned repetitions = device->GetNumInstanceRepetitions();
    // Whole-number division: 3600 indices in 100 repetitions give 36 for one instance. A missing
    // index buffer or zero repetitions gives 0 instead of a division by zero.
    indices = buffer && repetitions ? static_cast<float>(buffer->GetNumIndices() / repetitions) : 0.0f;
  }
  m_pEffect->SetFloatParam(m_oHandles.m_hNumIndicesOfOneInstance, indices);
}

void NGEffectMaterial::UpdateResourceParameters(const CRenderDeviceStateContext&) {
  if (!m_pEffect || !m_pParamsInfo) return;
  for (const CMaterialParamsInfo::Entry& e : m_pParamsInfo->GetResources()) {
    // Slots loaded from an archive may hold any object: only textures bind.
    const ITexture* texture = dynamic_cast<const ITexture*>(GetResourceBySlot(static_cast<unsigned>(e.m_iPosition)));
    // An empty slot, or one with an object that is not a texture, is not skipped: the cast gives
    // null and the parameter is still set.
    m_pEffect->SetTextureParam(e.m_hParam, MutableTexture(texture));
  }
}

void NGEffectMaterial::UpdateExternalParameters(const CRenderDeviceStateContext& context) {
  const CRenderDevice* device = context.GetRenderDevice();
  if (!m_pEffect || !device) return;
  const SHandles& h = m_oHandles;
  if (h.m_hDynamicShadowMap) {
    ITexture* shadow = device->GetShadowMap();
    m_pEffect->SetTextureParam(h.m_hDynamicShadowMap, shadow);
    // The size goes out only beside an actual shadow map, measured at level 0. With no map this
    // call leaves the size parameter untouched.
    if (h.m_hDynamicShadowMapSize && shadow)
      m_pEffect->SetVector2Param(h.m_hDynamicShadowMapSize, static_cast<float>(shadow->GetWidth(0)),
                                 static_cast<float>(shadow->GetHeight(0)));
  }
  if (h.m_hPlanarShadowTexture)
    m_pEffect->SetTextureParam(h.m_hPlanarShadowTexture, device->GetPlanarShadowManager()->GetShadowTexture());
  if (h.m_hLightingMapCubeTexture) m_pEffect->SetTextureParam(h.m_hLightingMapCubeTexture, device->GetLightingMap());
  if (h.m_hTotalElapsedTime) m_pEffect->SetFloatParam(h.m_hTotalElapsedTime, device->GetTotalElapsedTime());
  if (h.m_hFrameDurationTime) m_pEffect->SetFloatParam(h.m_hFrameDurationTime, device->GetFrameDurationTime());
}

void NGEffectMaterial::UpdateRenderStateParameters(const CRenderDeviceStateContext& context) {
  // The cull mode is a render state taken from the material and not an effect parameter, so no
  // effect or handle is tested here.
  SetMaterialRenderState(context, RS_CULLMODE, static_cast<uintptr_t>(m_eCullMode));
}

// The reduced upload for shadow maps, which UpdateParameters does not call. It sends just what
// places the geometry, namely world, shadow matrices and skin palette, and leaves out camera,
// lights and textures.
void NGEffectMaterial::UpdateShadowParameters(const CRenderDeviceStateContext& context) {
  const CRenderDevice* device = context.GetRenderDevice();
  if (!m_pEffect || !device) return;
  const SHandles& h = m_oHandles;
  const GMatrix& world = device->GetTransform(TRANSFORM_WORLD);
  if (h.m_hWorld) m_pEffect->SetMatrixParam(h.m_hWorld, world);
  if (h.m_hWorldToShadowmap) m_pEffect->SetMatrixParam(h.m_hWorldToShadowmap, device->GetWorldToShadowMapMatrix());
  if (h.m_hObjToShadowmap) m_pEffect->SetMatrixParam(h.m_hObjToShadowmap, world * device->GetWorldToShadowMapMatrix());
  if (h.m_hSkinMatrixPalette) SendSkinPalette(*device);
}

}  // namespace ORV
