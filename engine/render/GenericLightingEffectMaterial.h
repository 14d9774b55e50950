// ORV::CGenericLightingEffectMaterial: the lit mesh material
// ("GenericLighting.fxobj"): up to four directional lights of the device,
// ambient and diffuse colours, a diffuse texture and/or vertex colours and
// an optional texture scroll.
#pragma once

#include "engine/render/EffectMaterial.h"
#include "engine/render/MaterialInterfaces.h"

namespace ORV {

class ORV_API CGenericLightingEffectMaterial : public TEffectMaterial<IGenericLightingMaterial> {
 public:
  enum eParam {
    P_DiffuseTexture, P_World, P_WorldViewProj, P_LightDirection, P_LightColor, P_LightEnable, P_Ambient, P_Diffuse,
    P_UVShift, P_COUNT
  };
  static const char* const kParamNames[P_COUNT];
  static const char* const kDefaultEffect;

  static CMaterial* Create();
  ~CGenericLightingEffectMaterial() override;
  unsigned GetClassId() const override;
  using CMaterial::Copy;
  bool Copy(CMaterial& target) const override;
  int BeginMaterial(const CRenderDeviceStateContext& context) override;

  void SetTexture(const ITexture* texture, unsigned slot) override;
  const ITexture* GetTexture(unsigned slot) const override;
  void SetAmbient(const GColor& c, unsigned) override { m_oAmbient = c; }
  void SetDiffuse(const GColor& c, unsigned) override { m_oDiffuse = c; }
  void SetSpecular(const GColor&, unsigned) override {}
  void SetSpecularPower(const float&, unsigned) override {}
  void SetEmissive(const GColor&) override {}
  GColor GetAmbient(unsigned) const override { return m_oAmbient; }
  GColor GetDiffuse(unsigned) const override { return m_oDiffuse; }
  // No specular or emissive colour is kept: white.
  GColor GetSpecular(unsigned) const override { return GColor(0xFFFFFFFFu); }
  GColor GetEmissive() const override { return GColor(0xFFFFFFFFu); }
  float GetSpecularPower(unsigned) const override { return 0.000001f; }
  void SetAlphaAsSpecular(bool) override {}
  bool GetAlphaAsSpecular() const override { return false; }
  void SetUVShift(float u, float v, unsigned) override { m_fUShift = u; m_fVShift = v; }
  void GetUVShift(float& u, float& v, unsigned) const override { u = m_fUShift; v = m_fVShift; }
  void SetUVShiftTimeAnimated(bool enable) override { m_bUVShiftTimeAnimated = enable; }
  bool GetUVShiftTimeAnimated() const override { return m_bUVShiftTimeAnimated; }
  void SelectTechniqueByName(const TString<char>& name) override;
  bool LoadEffect(const TString<char>& file) override;
  bool GetUVShiftTechnique() const { return m_bUVShiftTechnique; }

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 public:
  // Use Create (or CMaterialManager::Create); public for the engine allocator.
  CGenericLightingEffectMaterial();

 protected:
  bool InitializeTechnique();

 private:
  const ITexture* m_pTexture = nullptr;
  GColor m_oAmbient{0xFFFFFFFFu}, m_oDiffuse{0xFFFFFFFFu};
  bool m_bUVShiftTechnique = false;
  bool m_bUVShiftTimeAnimated = false;
  float m_fUShift = 0.0f, m_fVShift = 0.0f;
  HwHandle m_aParams[P_COUNT] = {};
};

}  // namespace ORV
