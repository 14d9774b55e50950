#include "engine/scene/PointLight.h"

#include <cmath>

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

CPointLight::CPointLight()
    : m_eType(eLight_Point),
      m_uiActiveComponents(7),
      m_oAmbientColor(0xFFFFFFFFu),
      m_oDiffuseColor(0xFFC4C4C4u),
      m_oSpecularColor(0xFFC4C4C4u),
      m_fIntensity(1.0f),
      m_fConstantAttenuation(0.0f),
      m_fLinearAttenuation(1.0f),
      m_fQuadraticAttenuation(0.0f),
      m_bEnabled(true) {
  PlaceDefault();
}

unsigned CPointLight::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  return 256;
}

CObject3d* CPointLight::Create() { return GMemNew<CPointLight>(gmem, __FILE__, __LINE__, __func__); }

void CPointLight::CopyBlock(CPointLight& target) const {
  target.m_eType = m_eType;
  target.m_uiActiveComponents = m_uiActiveComponents;
  target.m_oAmbientColor = m_oAmbientColor;
  target.m_oDiffuseColor = m_oDiffuseColor;
  target.m_oSpecularColor = m_oSpecularColor;
  target.m_fIntensity = m_fIntensity;
  target.m_fConstantAttenuation = m_fConstantAttenuation;
  target.m_fLinearAttenuation = m_fLinearAttenuation;
  target.m_fQuadraticAttenuation = m_fQuadraticAttenuation;
  target.m_bEnabled = m_bEnabled;
}

void CPointLight::Copy(CObject3d& target, CWorld* world) const {
  CObject3d::Copy(target, world);
  if (target.GetClassId() == GetClassId()) CopyBlock(static_cast<CPointLight&>(target));
}

void CPointLight::Instance(CObject3d& target) const {
  CObject3d::Instance(target);
  if (target.GetClassId() == GetClassId()) CopyBlock(static_cast<CPointLight&>(target));
}

SerializeResult CPointLight::Save(ArchiveStream& stream) const {
  SaveLightBase(stream);
  stream << static_cast<uint32_t>(m_eType) << m_uiActiveComponents << m_oAmbientColor << m_oDiffuseColor << m_oSpecularColor << m_fIntensity << m_fConstantAttenuation << m_fLinearAttenuation << m_fQuadraticAttenuation << m_bEnabled;
  return SerializeResult{ClassId::CPointLight, 0, nullptr};
}

SerializeResult CPointLight::Load(ArchiveStream& stream, unsigned int) {
  LoadLightBase(stream);
  uint32_t type = m_eType;
  stream >> type >> m_uiActiveComponents >> m_oAmbientColor >> m_oDiffuseColor >> m_oSpecularColor >> m_fIntensity >> m_fConstantAttenuation >> m_fLinearAttenuation >> m_fQuadraticAttenuation >> m_bEnabled;
  m_eType = static_cast<eLightType>(type);
  return SerializeResult{ClassId::CPointLight, 0, nullptr};
}

}  // namespace ORV
