// ORV::CSphereEnvEffectMaterial: the lit material with a sphere environment
// map ("SphereEnv.fxobj"): a diffuse texture (slot 0) and an environment
// texture (slot 1), two ambient and two diffuse colours (sets 0 and 1), and
// an environment intensity, optionally scaled by the diffuse texture's
// alpha. Slots other than 0 and 1 are ignored by the setters; the getters
// answer set 0 for them.
#pragma once

#include "engine/render/EffectMaterial.h"
#include "engine/render/MaterialInterfaces.h"

namespace ORV {

class ORV_API CSphereEnvEffectMaterial : public TEffectMaterial<ISphereEnvMaterial> {
 public:
  enum eParam {
    P_DiffuseTexture, P_EnvironmentTexture, P_World, P_WorldView, P_WorldViewProj, P_LightDirection, P_LightColor,
    P_LightEnable, P_Ambient, P_Diffuse, P_Ambient1, P_Diffuse1, P_UseAlphaTextureForEnvIntensity, P_EnvIntensity,
    P_COUNT
  };
  static const char* const kParamNames[P_COUNT];
  static const char* const kDefaultEffect;

  static CMaterial* Create();
  ~CSphereEnvEffectMaterial() override;
  unsigned GetClassId() const override;
  using CMaterial::Copy;
  bool Copy(CMaterial& target) const override;
  int BeginMaterial(const CRenderDeviceStateContext& context) override;

  void SetTexture(const ITexture* texture, unsigned slot) override;
  const ITexture* GetTexture(unsigned slot) const override;
  void SetAmbient(const GColor& c, unsigned slot) override;
  void SetDiffuse(const GColor& c, unsigned slot) override;
  void SetSpecular(const GColor&, unsigned) override {}
  void SetSpecularPower(const float&, unsigned) override {}
  GColor GetAmbient(unsigned slot) const override { return slot == 1 ? m_oAmbient1 : m_oAmbient; }
  GColor GetDiffuse(unsigned slot) const override { return slot == 1 ? m_oDiffuse1 : m_oDiffuse; }
  GColor GetSpecular(unsigned) const override { return GColor(0xFFFFFFFFu); }
  float GetSpecularPower(unsigned) const override { return 0.000001f; }
  void SelectTechniqueByName(const TString<char>& name) override;
  bool LoadEffect(const TString<char>& file) override;
  void SetUseAlphaTextureForEnvIntensity(bool enable) override { m_bUseAlphaTextureForEnvIntensity = enable; }
  bool GetUseAlphaTextureForEnvIntensity() const override { return m_bUseAlphaTextureForEnvIntensity; }
  void SetEnvIntensity(float intensity) override { m_fEnvIntensity = intensity; }
  float GetEnvIntensity() const override { return m_fEnvIntensity; }
  bool GetVertexColorTechnique() const { return m_bVertexColor; }

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 public:
  // Use Create (or CMaterialManager::Create); public for the engine allocator.
  CSphereEnvEffectMaterial();

 protected:
  bool InitializeTechnique();

 private:
  const ITexture* m_pTexture = nullptr;
  const ITexture* m_pEnvTexture = nullptr;
  GColor m_oAmbient{0xFFFFFFFFu}, m_oAmbient1{0xFFFFFFFFu}, m_oDiffuse{0xFFFFFFFFu}, m_oDiffuse1{0xFFFFFFFFu};
  bool m_bVertexColor = false;
  bool m_bUseAlphaTextureForEnvIntensity = true;
  float m_fEnvIntensity = 1.0f;
  HwHandle m_aParams[P_COUNT] = {};
};

}  // namespace ORV
