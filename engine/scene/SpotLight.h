// ORV::CSpotLight: a point light limited to a cone around its world Z axis
// (the cut-off kept as a cosine), with a convergence factor and a default
// target distance. The engine stores, copies and saves its parameters.
#pragma once

#include "engine/scene/AttenuatedLight.h"

namespace ORV {

class ORV_API CSpotLight : public CAttenuatedLight {
 public:
  CSpotLight();
  explicit CSpotLight(GArchive& archive) : CAttenuatedLight(archive) {}

  unsigned GetClassId() const override { return ClassId::CSpotLight; }
  // Memory image: the scene-object image and the block, 272 bytes.
  unsigned Serialize(GArchive& archive) override;

  float GetConvergenceFactor() const { return m_fConvergenceFactor; }
  void SetConvergenceFactor(float f) { m_fConvergenceFactor = f; }
  float GetCutOffCos() const { return m_fCutOffCos; }
  void SetCutOffCos(float c) { m_fCutOffCos = c; }
  void SetCutOffAngleRad(float angle);
  float GetCutOffAngleRad() const;
  float GetTargetDefaultDist() const { return m_fTargetDefaultDist; }
  void SetTargetDefaultDist(float d) { m_fTargetDefaultDist = d; }

  static CObject3d* Create();
  // Record: the light base record, then the block field by field.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

 private:
  void CopyBlock(CColoredLight& target) const override;

  float m_fConvergenceFactor;
  float m_fCutOffCos;
  float m_fTargetDefaultDist;
};

}  // namespace ORV
