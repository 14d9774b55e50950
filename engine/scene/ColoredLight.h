// ORV::CColoredLight: what the directional, point and spot lights share: the
// kind, the active-component bits, the ambient/diffuse/specular colours, an
// intensity and an enabled flag. Their records write these fields in one
// order (kind, components, colours, intensity, the kind's own block,
// enabled last), so the halves live here and each kind writes its middle.
#pragma once

#include "engine/scene/Light.h"

namespace ORV {

class ORV_API CColoredLight : public CLight {
 public:
  using CObject3d::Copy;
  using CObject3d::Instance;
  // Same-class targets also receive the parameter block.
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

  bool IsLightEnabled() const override { return m_bEnabled; }
  GColor GetLightColor() const override { return m_oDiffuseColor; }
  float GetLightIntensity() const override { return m_fIntensity; }

 protected:
  explicit CColoredLight(eLightType type);
  explicit CColoredLight(GArchive& archive) : CLight(archive) {}

  // A kind copies the shared fields (CColoredLight::CopyBlock) and its own.
  virtual void CopyBlock(CColoredLight& target) const;
  // Light base record, then kind, components, colours and intensity.
  void SaveColorBlock(ArchiveStream& stream) const;
  void LoadColorBlock(ArchiveStream& stream);
  // The record's last field.
  void SaveEnabled(ArchiveStream& stream) const;
  void LoadEnabled(ArchiveStream& stream);
  // Memory image of the shared fields at 208: kind, components, the three
  // colours, intensity and the enabled byte (28 bytes).
  void SerializeColorBlock(GArchive& archive);

 private:
  eLightType m_eType;
  uint32_t m_uiActiveComponents;
  GColor m_oAmbientColor;
  GColor m_oDiffuseColor;
  GColor m_oSpecularColor;
  float m_fIntensity;
  bool m_bEnabled;
};

}  // namespace ORV
