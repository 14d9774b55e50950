/*
 * Feeds the shadow-map effect: it looks up techniques and parameters once, then uploads values in
 * two steps. InitializeEffectHandles needs m_pEffect to be set and stores the handles that the
 * other methods share. The common upload covers what does not depend on a caster, and the caster
 * upload sets matrices, instance size and colour-key texture for one object. A parameter whose
 * handle is 0 is skipped.
 */
#include "engine/anim/DefaultShadowmapRenderer.h"

#include <algorithm>

#include "engine/render/IndexBuffer.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Object3d.h"

namespace ORV {

CDefaultShadowmapRenderer::CDefaultShadowmapRenderer()
    : m_hNotInstanced(0), m_hInstanced(0), m_hNotInstancedColorKey(0), m_hInstancedColorKey(0), m_hSkinned(0),
      m_hObjToShadowmap(0), m_hSkinMatrixPalette(0), m_hPass0Texture(0), m_hNumIndicesOfOneInstance(0),
      m_hShadowAlphaThreshold(0), m_hWorldToShadowmap(0), m_uAlphaThreshold(0) {}

bool CDefaultShadowmapRenderer::InitializeEffectHandles() {
  EffectWrapper* fx = m_pEffect;
  if (!fx) return false;
  m_hNotInstanced = fx->GetTechniqueByName("GenerateShadowmap_NotInstanced");
  m_hInstanced = fx->GetTechniqueByName("GenerateShadowmap_Instanced");
  m_hNotInstancedColorKey = fx->GetTechniqueByName("GenerateShadowmap_NotInstanced_ColorKey");
  m_hInstancedColorKey = fx->GetTechniqueByName("GenerateShadowmap_Instanced_ColorKey");
  m_hSkinned = fx->GetTechniqueByName("GenerateShadowmap_Skinned");
  m_hObjToShadowmap = fx->GetParamIndexByName("g_mObjToShadowmap");
  m_hSkinMatrixPalette = fx->GetParamIndexByName("g_aSkinMatrixPalette");
  m_hPass0Texture = fx->GetParamIndexByName("g_Pass0_Texture");
  m_hNumIndicesOfOneInstance = fx->GetParamIndexByName("g_fNumIndicesOfOneInstance");
  m_hShadowAlphaThreshold = fx->GetParamIndexByName("g_fShadowAlphaThreshold");
  m_hWorldToShadowmap = fx->GetParamIndexByName("g_mWorldToShadowmap");
  // The section key is the caster's flag combination. Skinning has one section of its own, with no
  // instanced or colour-keyed variant.
  AddRenderSection(0, m_hNotInstanced);
  AddRenderSection(CASTER_INSTANCED, m_hInstanced);
  AddRenderSection(CASTER_COLORKEY, m_hNotInstancedColorKey);
  AddRenderSection(CASTER_COLORKEY | CASTER_INSTANCED, m_hInstancedColorKey);
  AddRenderSection(CASTER_SKINNED, m_hSkinned);
  return true;
}

// Takes the last caster's colour-key texture out of the effect, so the parameter no longer refers
// to it.
void CDefaultShadowmapRenderer::ResetEffectSamplers() {
  if (m_pEffect && m_hPass0Texture) m_pEffect->SetTextureParam(m_hPass0Texture, nullptr);
}

void CDefaultShadowmapRenderer::UploadShadowEffectCommonParameters(CRenderDeviceStateContext& context) {
  if (!m_pEffect) return;
  // The threshold is scaled from 256 steps to a fraction: 128 becomes 0.5 and 255 becomes about
  // 0.996.
  if (m_hShadowAlphaThreshold)
    m_pEffect->SetFloatParam(m_hShadowAlphaThreshold, static_cast<float>(m_uAlphaThreshold) / 256.0f);
  CRenderDevice* device = context.GetRenderDevice();
  if (device && m_hWorldToShadowmap) m_pEffect->SetMatrixParam(m_hWorldToShadowmap, device->GetWorldToShadowMapMatrix());
}

void CDefaultShadowmapRenderer::UploadShadowEffectCasterParameters(CRenderDeviceStateContext& context,
                                                                   const SShadowCaster& caster) {
  CRenderDevice* device = context.GetRenderDevice();
  if (!m_pEffect || !device) return;
  // Vectors multiply from the left, so the object's world matrix comes first. caster.object must
  // not be null here.
  if (m_hObjToShadowmap)
    m_pEffect->SetMatrixParam(m_hObjToShadowmap, caster.object->GetWorldMatrix() * device->GetWorldToShadowMapMatrix());
  const CGrowableArray<GMatrix>* palette = device->GetSkinMatrixPalette();
  if (m_hSkinMatrixPalette && palette && !palette->empty()) {
    const EffectWrapper::SFXParam* p = m_pEffect->GetParam(m_hSkinMatrixPalette);
    // One 4x4 float matrix takes 64 bytes, so a parameter of 3200 bytes has room for 50. The
    // smallest of palette size, kMaxSkinMatrices and this room is uploaded, which keeps the write
    // inside the parameter.
    const unsigned room = p ? p->m_uSize / 64u : 0u;
    const unsigned count = std::min({palette->size(), kMaxSkinMatrices, room});
    if (count) m_pEffect->SetMatrixArrayParam(m_hSkinMatrixPalette, palette->data(), count);
  }
  if (m_hNumIndicesOfOneInstance) {
    // A caster drawn without an instance buffer keeps this value of one triangle.
    float perInstance = 3.0f;
    const IIndexBuffer* indices = device->GetIndexBuffer();
    if (device->GetInstanceBuffer() && indices) {
      // The index buffer holds the same mesh several times over: 3600 indices in 100 repetitions
      // give 36 per instance. The lower bound of 1 prevents a division by zero.
      const unsigned repetitions = std::max(1u, device->GetNumInstanceRepetitions());
      perInstance = static_cast<float>(indices->GetNumIndices() / repetitions);
    }
    m_pEffect->SetFloatParam(m_hNumIndicesOfOneInstance, perInstance);
  }
  if (m_hPass0Texture && caster.colorKey) m_pEffect->SetTextureParam(m_hPass0Texture, caster.colorKey);
}

}  // namespace ORV
