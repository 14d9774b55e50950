// ORV::CAttenuatedLight: a coloured light whose strength falls off with
// distance by three terms (constant, linear, quadratic): the point light and
// the spot light. Records write the three terms after the intensity.
#pragma once

#include "engine/scene/ColoredLight.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

class ORV_API CAttenuatedLight : public CColoredLight {
 public:
  float GetConstantAttenuation() const { return m_fConstantAttenuation; }
  float GetLinearAttenuation() const { return m_fLinearAttenuation; }
  float GetQuadraticAttenuation() const { return m_fQuadraticAttenuation; }
  void SetAttenuation(float constant, float linear, float quadratic) {
    m_fConstantAttenuation = constant;
    m_fLinearAttenuation = linear;
    m_fQuadraticAttenuation = quadratic;
  }

 protected:
  explicit CAttenuatedLight(eLightType type)
      : CColoredLight(type), m_fConstantAttenuation(0.0f), m_fLinearAttenuation(1.0f), m_fQuadraticAttenuation(0.0f) {}
  explicit CAttenuatedLight(GArchive& archive) : CColoredLight(archive) {}

  void CopyBlock(CColoredLight& target) const override {
    CColoredLight::CopyBlock(target);
    auto& light = static_cast<CAttenuatedLight&>(target);
    light.m_fConstantAttenuation = m_fConstantAttenuation;
    light.m_fLinearAttenuation = m_fLinearAttenuation;
    light.m_fQuadraticAttenuation = m_fQuadraticAttenuation;
  }
  // The colour block, then the three terms.
  void SaveAttenuatedBlock(ArchiveStream& stream) const {
    SaveColorBlock(stream);
    stream << m_fConstantAttenuation << m_fLinearAttenuation << m_fQuadraticAttenuation;
  }
  void LoadAttenuatedBlock(ArchiveStream& stream) {
    LoadColorBlock(stream);
    stream >> m_fConstantAttenuation >> m_fLinearAttenuation >> m_fQuadraticAttenuation;
  }

 private:
  float m_fConstantAttenuation;
  float m_fLinearAttenuation;
  float m_fQuadraticAttenuation;
};

}  // namespace ORV
