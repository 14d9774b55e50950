// ORV::CNGParticleEffectMaterial: the volumetric, lit particle material
// ("NGParticle.fxobj"): three textures (volume diffuse, depth,
// translucency, which falls back to the first), the particle palettes in
// batches of 64 like the generic particle material, the device's first
// light (direction towards it, position; colour and switch only for a
// directional light), no ambient, and the wall clock as its time.
#pragma once

#include "engine/render/ParticleEffectMaterial.h"

namespace ORV {

class ORV_API CNGParticleEffectMaterial : public CParticleMaterialCore {
 public:
  enum eParam {
    P_VolumeDiffuseTexture, P_DepthTexture, P_TranslucencyTexture, P_ParticleUserData, P_ColorPalette, P_ScalePalette,
    P_PositionPalette, P_ViewProj, P_World, P_ProjI, P_InvView, P_View, P_WorldView, P_Proj, P_Time, P_SizeZScale,
    P_StepSize, P_NoiseSize, P_NoiseOpacity, P_OctaveOffsets, P_AmbientColor, P_LightColor, P_LightDirection,
    P_LightPosition, P_LightEnable, P_COUNT
  };
  static const char* const kParamNames[P_COUNT];
  static const char* const kDefaultEffect;
  // Texture slots: the particle texture, the scene depth, the translucency.
  enum eTextureSlot : unsigned { PASS0_TEXTURE = 0, DEPTH_TEXTURE = 1, TRANSLUCENCY_TEXTURE = 2 };

  static CMaterial* Create();
  unsigned GetClassId() const override;
  using CMaterial::Copy;
  bool Copy(CMaterial& target) const override;
  int BeginMaterial(const CRenderDeviceStateContext& context) override;
  // Creates the effect when none is held.
  bool LoadEffect(const TString<char>& file, eCreateEffectMode mode) override;

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 public:
  // Use Create (or CMaterialManager::Create); public for the engine allocator.
  CNGParticleEffectMaterial();

 protected:

 private:
  HwHandle m_aParams[P_COUNT] = {};
};

}  // namespace ORV
