// ORV::CGenericLightingEffectMaterial: the lit mesh material
// ("GenericLighting.fxobj"): up to four directional lights of the device,
// ambient and diffuse colours, a diffuse texture and/or vertex colours and
// an optional texture scroll.
#pragma once

#include "engine/render/LitEffectMaterial.h"

namespace ORV {

class ORV_API CGenericLightingEffectMaterial : public TLitEffectMaterial<IGenericLightingMaterial> {
 public:
  enum eParam {
    P_DiffuseTexture, P_World, P_WorldViewProj, P_LightDirection, P_LightColor, P_LightEnable, P_Ambient, P_Diffuse,
    P_UVShift, P_COUNT
  };
  static const char* const kParamNames[P_COUNT];
  static const char* const kDefaultEffect;

  static CMaterial* Create();
  unsigned GetClassId() const override;
  using CMaterial::Copy;
  bool Copy(CMaterial& target) const override;
  int BeginMaterial(const CRenderDeviceStateContext& context) override;

  void SetUVShift(float u, float v, unsigned) override { m_fUShift = u; m_fVShift = v; }
  void GetUVShift(float& u, float& v, unsigned) const override { u = m_fUShift; v = m_fVShift; }
  void SetUVShiftTimeAnimated(bool enable) override { m_bUVShiftTimeAnimated = enable; }
  bool GetUVShiftTimeAnimated() const override { return m_bUVShiftTimeAnimated; }
  bool LoadEffect(const TString<char>& file) override;
  bool GetUVShiftTechnique() const { return m_bUVShiftTechnique; }

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 public:
  // Use Create (or CMaterialManager::Create); public for the engine allocator.
  CGenericLightingEffectMaterial();

 protected:
  bool InitializeTechnique();

 private:
  bool m_bUVShiftTechnique = false;
  bool m_bUVShiftTimeAnimated = false;
  float m_fUShift = 0.0f, m_fVShift = 0.0f;
  HwHandle m_aParams[P_COUNT] = {};
};

}  // namespace ORV
