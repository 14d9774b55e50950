#include "engine/scene/SpotLight.h"

#include <cmath>

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

CSpotLight::CSpotLight()
    : m_eType(eLight_Spot),
      m_uiActiveComponents(7),
      m_oAmbientColor(0xFFFFFFFFu),
      m_oDiffuseColor(0xFFC4C4C4u),
      m_oSpecularColor(0xFFC4C4C4u),
      m_fIntensity(1.0f),
      m_fConstantAttenuation(0.0f),
      m_fLinearAttenuation(1.0f),
      m_fQuadraticAttenuation(0.0f),
      m_fConvergenceFactor(1.5f),
      m_fCutOffCos(0.8f),
      m_fTargetDefaultDist(50.0f),
      m_bEnabled(true) {
  PlaceDefault();
}

unsigned CSpotLight::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  return 272;
}

CObject3d* CSpotLight::Create() { return GMemNew<CSpotLight>(gmem, __FILE__, __LINE__, __func__); }

void CSpotLight::CopyBlock(CSpotLight& target) const {
  target.m_eType = m_eType;
  target.m_uiActiveComponents = m_uiActiveComponents;
  target.m_oAmbientColor = m_oAmbientColor;
  target.m_oDiffuseColor = m_oDiffuseColor;
  target.m_oSpecularColor = m_oSpecularColor;
  target.m_fIntensity = m_fIntensity;
  target.m_fConstantAttenuation = m_fConstantAttenuation;
  target.m_fLinearAttenuation = m_fLinearAttenuation;
  target.m_fQuadraticAttenuation = m_fQuadraticAttenuation;
  target.m_fConvergenceFactor = m_fConvergenceFactor;
  target.m_fCutOffCos = m_fCutOffCos;
  target.m_fTargetDefaultDist = m_fTargetDefaultDist;
  target.m_bEnabled = m_bEnabled;
}

void CSpotLight::Copy(CObject3d& target, CWorld* world) const {
  CObject3d::Copy(target, world);
  if (target.GetClassId() == GetClassId()) CopyBlock(static_cast<CSpotLight&>(target));
}

void CSpotLight::Instance(CObject3d& target) const {
  CObject3d::Instance(target);
  if (target.GetClassId() == GetClassId()) CopyBlock(static_cast<CSpotLight&>(target));
}

SerializeResult CSpotLight::Save(ArchiveStream& stream) const {
  SaveLightBase(stream);
  stream << static_cast<uint32_t>(m_eType) << m_uiActiveComponents << m_oAmbientColor << m_oDiffuseColor << m_oSpecularColor << m_fIntensity << m_fConstantAttenuation << m_fLinearAttenuation << m_fQuadraticAttenuation << m_fConvergenceFactor << m_fCutOffCos << m_fTargetDefaultDist << m_bEnabled;
  return SerializeResult{ClassId::CSpotLight, 0, nullptr};
}

SerializeResult CSpotLight::Load(ArchiveStream& stream, unsigned int) {
  LoadLightBase(stream);
  uint32_t type = m_eType;
  stream >> type >> m_uiActiveComponents >> m_oAmbientColor >> m_oDiffuseColor >> m_oSpecularColor >> m_fIntensity >> m_fConstantAttenuation >> m_fLinearAttenuation >> m_fQuadraticAttenuation >> m_fConvergenceFactor >> m_fCutOffCos >> m_fTargetDefaultDist >> m_bEnabled;
  m_eType = static_cast<eLightType>(type);
  return SerializeResult{ClassId::CSpotLight, 0, nullptr};
}

void CSpotLight::SetCutOffAngleRad(float angle) { m_fCutOffCos = std::cos(angle); }

float CSpotLight::GetCutOffAngleRad() const { return std::acos(m_fCutOffCos); }

}  // namespace ORV
