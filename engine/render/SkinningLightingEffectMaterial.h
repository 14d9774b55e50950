// ORV::CSkinningLightingEffectMaterial: the lit material of skinned meshes
// ("SkinningLighting.fxobj"): the lighting material's lights and colours,
// with the vertices blended by the device's skin matrix palette.
#pragma once

#include "engine/render/LitEffectMaterial.h"

namespace ORV {

class ORV_API CSkinningLightingEffectMaterial : public TLitEffectMaterial<ISkinningLightingMaterial> {
 public:
  enum eParam {
    P_DiffuseTexture, P_World, P_ViewProj, P_WorldViewProj, P_LightDirection, P_LightColor, P_LightEnable, P_Ambient,
    P_Diffuse, P_SkinMatrixPalette, P_COUNT
  };
  static const char* const kParamNames[P_COUNT];
  static const char* const kDefaultEffect;

  static CMaterial* Create();
  unsigned GetClassId() const override;
  using CMaterial::Copy;
  bool Copy(CMaterial& target) const override;
  // Without a skin palette on the device nothing goes to the palette
  // parameter; a longer palette is cut at what the parameter holds.
  int BeginMaterial(const CRenderDeviceStateContext& context) override;

  void SetUVShift(float, float, unsigned) override {}
  void GetUVShift(float& u, float& v, unsigned) const override { u = v = 0.0f; }
  void SetUVShiftTimeAnimated(bool) override {}
  bool GetUVShiftTimeAnimated() const override { return false; }
  bool LoadEffect(const TString<char>& file) override;
  bool GetVertexColorTechnique() const { return m_bVertexColor; }

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 public:
  // Use Create (or CMaterialManager::Create); public for the engine allocator.
  CSkinningLightingEffectMaterial();

 protected:
  bool InitializeTechnique();

 private:
  bool m_bVertexColor = false;
  HwHandle m_aParams[P_COUNT] = {};
};

}  // namespace ORV
