// ORV::CGenericEffectMaterial: the unlit mesh material ("Generic.fxobj"):
// a diffuse texture and/or vertex colours under ambient, diffuse and
// specular colours, optionally with the texture scrolled (by a fixed or a
// time-animated shift) and with the texture's alpha read as specular.
#pragma once

#include "engine/render/EffectMaterial.h"
#include "engine/render/MaterialInterfaces.h"

namespace ORV {

class ORV_API CGenericEffectMaterial : public TEffectMaterial<IGenericMaterial> {
 public:
  enum eParam { P_DiffuseTexture, P_WorldViewProj, P_AlphaAsSpecular, P_Ambient, P_Diffuse, P_Specular, P_UVShift, P_COUNT };
  static const char* const kParamNames[P_COUNT];
  static const char* const kDefaultEffect;

  static CMaterial* Create();
  ~CGenericEffectMaterial() override;
  unsigned GetClassId() const override;

  // True when one element of the buffer (end marker excluded) is a
  // position, colour or texture coordinate of index 0.
  bool HasAnyRequiredVElem(const IVertexBuffer* buffer, unsigned technique, unsigned pass) const override;
  using CMaterial::Copy;
  bool Copy(CMaterial& target) const override;

  int BeginMaterial(const CRenderDeviceStateContext& context) override;

  void SetTexture(const ITexture* texture, unsigned slot) override;
  const ITexture* GetTexture(unsigned slot) const override;
  void SetAmbient(const GColor& c, unsigned) override { m_oAmbient = c; }
  void SetDiffuse(const GColor& c, unsigned) override { m_oDiffuse = c; }
  void SetSpecular(const GColor& c, unsigned) override { m_oSpecular = c; }
  void SetSpecularPower(const float& p, unsigned) override { m_fSpecularPower = p; }
  void SetEmissive(const GColor& c) override { m_oEmissive = c; }
  GColor GetAmbient(unsigned) const override { return m_oAmbient; }
  GColor GetDiffuse(unsigned) const override { return m_oDiffuse; }
  GColor GetSpecular(unsigned) const override { return m_oSpecular; }
  float GetSpecularPower(unsigned) const override { return m_fSpecularPower; }
  GColor GetEmissive() const override { return m_oEmissive; }
  void SetAlphaAsSpecular(bool enable) override { m_bAlphaAsSpecular = enable; }
  bool GetAlphaAsSpecular() const override { return m_bAlphaAsSpecular; }
  void SetUVShift(float u, float v, unsigned) override { m_fUShift = u; m_fVShift = v; }
  void GetUVShift(float& u, float& v, unsigned) const override { u = m_fUShift; v = m_fVShift; }
  void SetUVShiftTimeAnimated(bool enable) override { m_bUVShiftTimeAnimated = enable; }
  bool GetUVShiftTimeAnimated() const override { return m_bUVShiftTimeAnimated; }
  void SelectTechniqueByName(const TString<char>& name) override;
  bool LoadEffect(const TString<char>& file) override;
  // Saved and copied; they do not change drawing.
  void SetEnableVertexAlpha(bool enable) { m_bVertexAlpha = enable; }
  void SetEnableModulateMaterial(bool enable) { m_bModulateMaterial = enable; }
  bool GetUVShiftTechnique() const { return m_bUVShiftTechnique; }

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // Memory image (152 bytes); a loaded material takes its effect and
  // texture and looks its parameters up again.
  unsigned Serialize(GArchive& archive) override;

 public:
  // Use Create (or CMaterialManager::Create); public for the engine allocator.
  CGenericEffectMaterial();

 protected:
  bool InitializeTechnique();
  void SendShadowParams(EffectWrapper& fx, const CRenderDevice& device) const;

 private:
  const ITexture* m_pTexture = nullptr;
  GColor m_oAmbient{0xFFFFFFFFu}, m_oDiffuse{0xFFFFFFFFu}, m_oSpecular{0xFFFFFFFFu}, m_oEmissive{0u};
  float m_fSpecularPower = 1.0f;
  bool m_bVertexAlpha = false;
  bool m_bModulateMaterial = false;
  bool m_bAlphaAsSpecular = false;
  bool m_bUVShiftTechnique = false;
  bool m_bUVShiftTimeAnimated = false;
  float m_fUShift = 0.0f, m_fVShift = 0.0f;
  HwHandle m_aParams[P_COUNT] = {};
  // Shadow receiving, for effects that declare it (0 otherwise).
  HwHandle m_hWorld = 0, m_hWorldToShadowmap = 0, m_hShadowMap = 0;
};

// The shift a scrolling material sends: (u, v), or when time-animated the
// fractional part of each times the clock in seconds.
ORV_API void MaterialUVShift(float u, float v, bool timeAnimated, float& outU, float& outV);
// Sends that shift to the parameter when scrolling is on and the index is
// not 0.
ORV_API void SendMaterialUVShift(EffectWrapper& effect, HwHandle index, bool scrolling, float u, float v,
                                 bool timeAnimated);

// The technique of the generic materials (unlit and lit) of that name, its
// flag telling whether it scrolls the texture; null for a name that is none
// of them.
ORV_API const SNamedTechnique* FindGenericTechnique(const TString<char>& name);

}  // namespace ORV
