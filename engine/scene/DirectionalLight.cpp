#include "engine/scene/DirectionalLight.h"

#include <cmath>

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

CDirectionalLight::CDirectionalLight()
    : m_eType(eLight_Directional),
      m_uiActiveComponents(7),
      m_oAmbientColor(0xFFFFFFFFu),
      m_oDiffuseColor(0xFFC4C4C4u),
      m_oSpecularColor(0xFFC4C4C4u),
      m_fIntensity(1.0f),
      m_bEnabled(true) {
  PlaceDefault();
}

unsigned CDirectionalLight::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  return 240;
}

CObject3d* CDirectionalLight::Create() { return GMemNew<CDirectionalLight>(gmem, __FILE__, __LINE__, __func__); }

void CDirectionalLight::CopyBlock(CDirectionalLight& target) const {
  target.m_eType = m_eType;
  target.m_uiActiveComponents = m_uiActiveComponents;
  target.m_oAmbientColor = m_oAmbientColor;
  target.m_oDiffuseColor = m_oDiffuseColor;
  target.m_oSpecularColor = m_oSpecularColor;
  target.m_fIntensity = m_fIntensity;
  target.m_bEnabled = m_bEnabled;
}

void CDirectionalLight::Copy(CObject3d& target, CWorld* world) const {
  CObject3d::Copy(target, world);
  if (target.GetClassId() == GetClassId()) CopyBlock(static_cast<CDirectionalLight&>(target));
}

void CDirectionalLight::Instance(CObject3d& target) const {
  CObject3d::Instance(target);
  if (target.GetClassId() == GetClassId()) CopyBlock(static_cast<CDirectionalLight&>(target));
}

SerializeResult CDirectionalLight::Save(ArchiveStream& stream) const {
  SaveLightBase(stream);
  stream << static_cast<uint32_t>(m_eType) << m_uiActiveComponents << m_oAmbientColor << m_oDiffuseColor << m_oSpecularColor << m_fIntensity << m_bEnabled;
  return SerializeResult{ClassId::CDirectionalLight, 0, nullptr};
}

SerializeResult CDirectionalLight::Load(ArchiveStream& stream, unsigned int) {
  LoadLightBase(stream);
  uint32_t type = m_eType;
  stream >> type >> m_uiActiveComponents >> m_oAmbientColor >> m_oDiffuseColor >> m_oSpecularColor >> m_fIntensity >> m_bEnabled;
  m_eType = static_cast<eLightType>(type);
  return SerializeResult{ClassId::CDirectionalLight, 0, nullptr};
}

}  // namespace ORV
