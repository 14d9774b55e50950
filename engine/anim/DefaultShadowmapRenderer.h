// ORV::CDefaultShadowmapRenderer: the shadow-map manager's renderer. It
// draws casters' depth as seen from the light with the effect file
// "Shadowmap.fx", one technique per kind of caster (plain, instanced,
// colour-keyed, instanced colour-keyed, skinned), and uploads the object-to-
// map matrix, the skin palette, the colour-key texture and its threshold.
#pragma once

#include "engine/anim/ShadowmapRenderer.h"

namespace ORV {

class ORV_API CDefaultShadowmapRenderer : public CShadowmapRenderer {
 public:
  CDefaultShadowmapRenderer();
  CDefaultShadowmapRenderer(const CDefaultShadowmapRenderer& other) = default;
  CDefaultShadowmapRenderer& operator=(const CDefaultShadowmapRenderer& other) = default;
  ~CDefaultShadowmapRenderer() override = default;

  void SetAlphaThreshold(uint32_t threshold) { m_uAlphaThreshold = threshold; }
  uint32_t GetAlphaThreshold() const { return m_uAlphaThreshold; }

  bool InitializeEffectHandles() override;
  void ResetEffectSamplers() override;
  void UploadShadowEffectCommonParameters(CRenderDeviceStateContext& context) override;
  void UploadShadowEffectCasterParameters(CRenderDeviceStateContext& context, const SShadowCaster& caster) override;

 private:
  pl::gfx::FxHandle m_hNotInstanced, m_hInstanced, m_hNotInstancedColorKey, m_hInstancedColorKey, m_hSkinned;
  HwHandle m_hObjToShadowmap, m_hSkinMatrixPalette, m_hPass0Texture, m_hNumIndicesOfOneInstance,
      m_hShadowAlphaThreshold;
  // Skinned palettes take positions to world space, so the skinned
  // technique needs the world-to-map matrix of its own.
  HwHandle m_hWorldToShadowmap;
  uint32_t m_uAlphaThreshold;
};

}  // namespace ORV
