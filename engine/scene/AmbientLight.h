// ORV::CAmbientLight: the scene's ambient light: a colour, an intensity and
// an enabled flag. A generic world hands the colour of its last ambient
// light to the render device as the global ambient colour.
#pragma once

#include "engine/scene/Light.h"

namespace ORV {

class ORV_API CAmbientLight : public CLight {
 public:
  CAmbientLight();
  explicit CAmbientLight(GArchive& archive) : CLight(archive) {}

  unsigned GetClassId() const override { return ClassId::CAmbientLight; }
  // Memory image: the scene-object image and the block, 224 bytes.
  unsigned Serialize(GArchive& archive) override;
  using CObject3d::Copy;
  using CObject3d::Instance;
  void Copy(CObject3d& target, CWorld* world) const override;
  void Instance(CObject3d& target) const override;

  eLightType GetType() const { return m_eType; }
  const GColor& GetAmbientColor() const { return m_oAmbientColor; }
  void SetAmbientColor(const GColor& c) { m_oAmbientColor = c; }
  float GetIntensity() const { return m_fIntensity; }
  void SetIntensity(float f) { m_fIntensity = f; }
  bool IsEnabled() const { return m_bEnabled; }
  void Enable(bool enable) { m_bEnabled = enable; }

  bool IsLightEnabled() const override { return m_bEnabled; }
  GColor GetLightColor() const override { return m_oAmbientColor; }
  float GetLightIntensity() const override { return m_fIntensity; }

  static CObject3d* Create();
  // Record: the light base record, then type, colour, intensity, enabled.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

 private:
  void CopyBlock(CAmbientLight& target) const;

  eLightType m_eType;
  GColor m_oAmbientColor;
  float m_fIntensity;
  bool m_bEnabled;
};

}  // namespace ORV
