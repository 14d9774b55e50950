// ORV::CDualPassEffectMaterial: a mesh drawn with two textures and two
// colour sets ("Dualpass.fxobj"): the diffuse texture with ambient and
// diffuse set 0, the dual-pass texture with set 1; the technique decides how
// they combine. Its default blend is one / source alpha; a scrolling
// technique without alpha-as-specular switches to source alpha / inverse
// source alpha.
#pragma once

#include "engine/render/EffectMaterial.h"
#include "engine/render/MaterialInterfaces.h"

namespace ORV {

class ORV_API CDualPassEffectMaterial : public TEffectMaterial<IDualPassMaterial> {
 public:
  enum eParam {
    P_DiffuseTexture, P_DualpassTexture, P_WorldViewProj, P_AlphaAsSpecular, P_Ambient, P_Diffuse, P_Ambient1,
    P_Diffuse1, P_UVShift, P_COUNT
  };
  static const char* const kParamNames[P_COUNT];
  static const char* const kDefaultEffect;

  static CMaterial* Create();
  ~CDualPassEffectMaterial() override;
  unsigned GetClassId() const override;
  using CMaterial::Copy;
  bool Copy(CMaterial& target) const override;
  int BeginMaterial(const CRenderDeviceStateContext& context) override;

  using IDualPassMaterial::GetTexture;
  using IDualPassMaterial::SetTexture;
  void SetTexture(const ITexture* texture, unsigned slot) override;
  const ITexture* GetTexture(unsigned slot) const override;
  void SetAmbient(const GColor& c, unsigned slot) override;
  void SetDiffuse(const GColor& c, unsigned slot) override;
  void SetSpecular(const GColor&, unsigned) override {}
  void SetSpecularPower(const float&, unsigned) override {}
  GColor GetAmbient(unsigned slot) const override { return m_aAmbient[slot == 1 ? 1 : 0]; }
  GColor GetDiffuse(unsigned slot) const override { return m_aDiffuse[slot == 1 ? 1 : 0]; }
  GColor GetSpecular(unsigned) const override { return GColor(0xFFFFFFFFu); }
  float GetSpecularPower(unsigned) const override { return 0.000001f; }
  void SetAlphaAsSpecular(bool enable) override { m_bAlphaAsSpecular = enable; }
  bool GetAlphaAsSpecular() const override { return m_bAlphaAsSpecular; }
  void SetUVShift(float u, float v, unsigned) override { m_fUShift = u; m_fVShift = v; }
  void GetUVShift(float& u, float& v, unsigned) const override { u = m_fUShift; v = m_fVShift; }
  void SetUVShiftTimeAnimated(bool enable) override { m_bUVShiftTimeAnimated = enable; }
  bool GetUVShiftTimeAnimated() const override { return m_bUVShiftTimeAnimated; }
  void SelectTechniqueByName(const TString<char>& name) override;
  bool LoadEffect(const TString<char>& file) override;

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 public:
  // Use Create (or CMaterialManager::Create); public for the engine allocator.
  CDualPassEffectMaterial();

 protected:
  bool InitializeTechnique();

 private:
  const ITexture* m_apTextures[2] = {};
  GColor m_aAmbient[2] = {GColor(0xFFFFFFFFu), GColor(0xFFFFFFFFu)};
  GColor m_aDiffuse[2] = {GColor(0xFFFFFFFFu), GColor(0xFFFFFFFFu)};
  bool m_bAlphaAsSpecular = false;
  bool m_bUVShiftTechnique = false;
  bool m_bUVShiftTimeAnimated = false;
  float m_fUShift = 0.0f, m_fVShift = 0.0f;
  HwHandle m_aParams[P_COUNT] = {};
};

}  // namespace ORV
