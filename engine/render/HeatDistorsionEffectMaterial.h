// ORV::CHeatDistorsionEffectMaterial: a screen-space heat haze over an
// object ("HeatDistortion.fxobj"). The effect samples the scene colour and
// depth already rendered and offsets the lookup with two scrolling noise
// textures under a mask, with a distance fog tint. It sets no render states
// and uses the one technique "HeatDistortion". Only the mask and noise
// textures are stored; the scene textures are bound at render time.
#pragma once

#include "engine/render/EffectMaterial.h"
#include "engine/render/MaterialInterfaces.h"

namespace ORV {

class ORV_API CHeatDistorsionEffectMaterial : public TEffectMaterial<IHeatDistorsionMaterial> {
 public:
  enum eParam {
    P_MaskTexture, P_NoiseTexture01, P_NoiseTexture02, P_SceneTexture, P_SceneDepthTexture, P_Strength, P_Speed,
    P_Slide, P_Time, P_PosWorld, P_CamPosWorld, P_ViewProj, P_Offset, P_Scale, P_HalfPixelInTexel, P_FogCol, P_FogMin,
    P_FogStrength, P_COUNT
  };
  static const char* const kParamNames[P_COUNT];
  static const char* const kDefaultEffect;

  static CMaterial* Create();
  ~CHeatDistorsionEffectMaterial() override;
  unsigned GetClassId() const override;
  using CMaterial::Copy;
  // Name, pipeline type and configuration id only.
  bool Copy(CMaterial& target) const override { return CMaterial::Copy(target); }
  // Without a scene colour texture "vHalfPixelInTexel" is left as it was.
  int BeginMaterial(const CRenderDeviceStateContext& context) override;

  // The interface's fixed answers, not the effect materials' fields.
  void SetSrcBlend(const eBlendFactor&, unsigned, unsigned) override {}
  void SetDstBlend(const eBlendFactor&, unsigned, unsigned) override {}
  eBlendFactor GetSrcBlend(unsigned) const override { return BLEND_SRCALPHA; }
  eBlendFactor GetDstBlend(unsigned) const override { return BLEND_INVSRCALPHA; }
  unsigned GetSrcBlendFactor(unsigned) const override { return 0; }
  unsigned GetDstBlendFactor(unsigned) const override { return 0; }
  void SetCullMode(eCullMode, unsigned) override {}
  eCullMode GetCullMode(unsigned) const override { return CULL_NONE; }

  bool LoadEffect(const TString<char>& file);
  void SetMaskTexture(const ITexture* texture) { SwapMaterialTexture(m_pMask, texture); }
  void SetNoise01Texture(const ITexture* texture) { SwapMaterialTexture(m_pNoise01, texture); }
  void SetNoise02Texture(const ITexture* texture) { SwapMaterialTexture(m_pNoise02, texture); }
  void SetSceneColorTexture(const ITexture* texture) override { SwapMaterialTexture(m_pSceneColor, texture); }
  void SetSceneDepth(const ITexture* texture) override { SwapMaterialTexture(m_pSceneDepth, texture); }
  const ITexture* GetMaskTexture() const { return m_pMask; }
  const ITexture* GetNoise01Texture() const { return m_pNoise01; }
  const ITexture* GetNoise02Texture() const { return m_pNoise02; }
  const ITexture* GetSceneColorTexture() const { return m_pSceneColor; }
  const ITexture* GetSceneDepth() const { return m_pSceneDepth; }

  // Stream record: the interface's record, then mask and noise textures.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 public:
  // Use Create (or CMaterialManager::Create); public for the engine allocator.
  CHeatDistorsionEffectMaterial();

 protected:

 private:
  const ITexture* m_pMask = nullptr;
  const ITexture* m_pNoise01 = nullptr;
  const ITexture* m_pNoise02 = nullptr;
  const ITexture* m_pSceneColor = nullptr;
  const ITexture* m_pSceneDepth = nullptr;
  HwHandle m_aParams[P_COUNT] = {};
};

}  // namespace ORV
