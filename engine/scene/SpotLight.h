// ORV::CSpotLight: a point light limited to a cone around its world Z axis
// (the cut-off kept as a cosine), with a convergence factor and a default
// target distance. The engine stores, copies and saves its parameters.
#pragma once

#include "engine/scene/Light.h"

namespace ORV {

class ORV_API CSpotLight : public CLight {
 public:
  CSpotLight();
  explicit CSpotLight(GArchive& archive) : CLight(archive) {}

  unsigned GetClassId() const override { return ClassId::CSpotLight; }
  // Memory image: the scene-object image and the block, 272 bytes.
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
  float GetConvergenceFactor() const { return m_fConvergenceFactor; }
  void SetConvergenceFactor(float f) { m_fConvergenceFactor = f; }
  float GetCutOffCos() const { return m_fCutOffCos; }
  void SetCutOffCos(float c) { m_fCutOffCos = c; }
  void SetCutOffAngleRad(float angle);
  float GetCutOffAngleRad() const;
  float GetTargetDefaultDist() const { return m_fTargetDefaultDist; }
  void SetTargetDefaultDist(float d) { m_fTargetDefaultDist = d; }

  bool IsLightEnabled() const override { return m_bEnabled; }
  GColor GetLightColor() const override { return m_oDiffuseColor; }
  float GetLightIntensity() const override { return m_fIntensity; }

  static CObject3d* Create();
  // Record: the light base record, then the block field by field.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

 private:
  void CopyBlock(CSpotLight& target) const;

  eLightType m_eType;
  uint32_t m_uiActiveComponents;
  GColor m_oAmbientColor;
  GColor m_oDiffuseColor;
  GColor m_oSpecularColor;
  float m_fIntensity;
  float m_fConstantAttenuation;
  float m_fLinearAttenuation;
  float m_fQuadraticAttenuation;
  float m_fConvergenceFactor;
  float m_fCutOffCos;
  float m_fTargetDefaultDist;
  bool m_bEnabled;
};

}  // namespace ORV
