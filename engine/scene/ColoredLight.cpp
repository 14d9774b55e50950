/*
 * Does the part of copying and streaming that coloured lights have in common. The colour block and
 * the enabled flag are separate calls, so that a derived light can put its own fields between
 * them; loading has to follow the order of saving.
 */
#include "engine/scene/ColoredLight.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

CColoredLight::CColoredLight(eLightType type)
    : m_eType(type),
      m_uiActiveComponents(7),
      m_oAmbientColor(0xFFFFFFFFu),
      m_oDiffuseColor(0xFFC4C4C4u),
      m_oSpecularColor(0xFFC4C4C4u),
      m_fIntensity(1.0f),
      m_bEnabled(true) {
  PlaceDefault();
}

void CColoredLight::CopyBlock(CColoredLight& target) const {
  target.m_eType = m_eType;
  target.m_uiActiveComponents = m_uiActiveComponents;
  target.m_oAmbientColor = m_oAmbientColor;
  target.m_oDiffuseColor = m_oDiffuseColor;
  target.m_oSpecularColor = m_oSpecularColor;
  target.m_fIntensity = m_fIntensity;
  target.m_bEnabled = m_bEnabled;
}

void CColoredLight::Copy(CObject3d& target, CWorld* world) const {
  CObject3d::Copy(target, world);
  // The equal class id is what makes the cast valid, also for an overriding CopyBlock; other
  // targets get the base copy alone.
  if (target.GetClassId() == GetClassId()) CopyBlock(static_cast<CColoredLight&>(target));
}

void CColoredLight::Instance(CObject3d& target) const {
  CObject3d::Instance(target);
  if (target.GetClassId() == GetClassId()) CopyBlock(static_cast<CColoredLight&>(target));
}

void CColoredLight::SaveColorBlock(ArchiveStream& stream) const {
  SaveLightBase(stream);
  stream << static_cast<uint32_t>(m_eType) << m_uiActiveComponents << m_oAmbientColor << m_oDiffuseColor << m_oSpecularColor << m_fIntensity;
}

void CColoredLight::LoadColorBlock(ArchiveStream& stream) {
  LoadLightBase(stream);
  // The kind travels as 32 bits. Starting from the present one keeps it if the stream writes
  // nothing.
  uint32_t type = m_eType;
  stream >> type >> m_uiActiveComponents >> m_oAmbientColor >> m_oDiffuseColor >> m_oSpecularColor >> m_fIntensity;
  m_eType = static_cast<eLightType>(type);
}

void CColoredLight::SaveEnabled(ArchiveStream& stream) const { stream << m_bEnabled; }

void CColoredLight::LoadEnabled(ArchiveStream& stream) { stream >> m_bEnabled; }

}  // namespace ORV
