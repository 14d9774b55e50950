// ORV::CPointLight: a light at its world translation with three attenuation
// terms. The engine stores, copies and saves its parameters; the game reads
// them.
#pragma once

#include "engine/scene/Light.h"

namespace ORV {

class ORV_API CPointLight : public CLight {
 public:
  CPointLight();
  explicit CPointLight(GArchive& archive) : CLight(archive) {}

  unsigned GetClassId() const override { return ClassId::CPointLight; }
  // Memory image: the scene-object image and the block, 256 bytes.
  unsigned Serialize(GArchive& archive) override;
  using CObject3d::Copy;
  using CObject3d::Instance;
  void Copy(CObject3d& target, CWorld* world) const override;
  void Instance(CObject3d& target) const override;

  eLightType GetType() const { return m_eType; }
  uint32_t GetActiveComponents() const { return m_uiActiveComponents; }
  void SetActiveComponents(uint32_t bits) { m_uiActiveComponents = bits; }
  const GColor& GetAmbientColor() const { return m_oAmbientColor; }
  void SetAmbientColor(const GColor& c) { m_oAmbientColor = c; }
  const GColor& GetDiffuseColor() const { return m_oDiffuseColor; }
  void SetDiffuseColor(const GColor& c) { m_oDiffuseColor = c; }
  const GColor& GetSpecularColor() const { return m_oSpecularColor; }
  void SetSpecularColor(const GColor& c) { m_oSpecularColor = c; }
  void SetColors(const GColor& ambient, const GColor& diffuse, const GColor& specular) {
    m_oAmbientColor = ambient;
    m_oDiffuseColor = diffuse;
    m_oSpecularColor = specular;
  }
  float GetIntensity() const { return m_fIntensity; }
  void SetIntensity(float f) { m_fIntensity = f; }
  bool IsEnabled() const { return m_bEnabled; }
  void Enable(bool enable) { m_bEnabled = enable; }
  float GetConstantAttenuation() const { return m_fConstantAttenuation; }
  float GetLinearAttenuation() const { return m_fLinearAttenuation; }
  float GetQuadraticAttenuation() const { return m_fQuadraticAttenuation; }
  void SetAttenuation(float constant, float linear, float quadratic) {
    m_fConstantAttenuation = constant;
    m_fLinearAttenuation = linear;
    m_fQuadraticAttenuation = quadratic;
  }

  bool IsLightEnabled() const override { return m_bEnabled; }
  GColor GetLightColor() const override { return m_oDiffuseColor; }
  float GetLightIntensity() const override { return m_fIntensity; }

  static CObject3d* Create();
  // Record: the light base record, then the block field by field.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

 private:
  void CopyBlock(CPointLight& target) const;

  eLightType m_eType;
  uint32_t m_uiActiveComponents;
  GColor m_oAmbientColor;
  GColor m_oDiffuseColor;
  GColor m_oSpecularColor;
  float m_fIntensity;
  float m_fConstantAttenuation;
  float m_fLinearAttenuation;
  float m_fQuadraticAttenuation;
  bool m_bEnabled;
};

}  // namespace ORV
