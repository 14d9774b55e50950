/*
 * Builds, copies and archives an ambient light whose own state is a type, a colour, an intensity
 * and an enabled flag. Copy and Instance both run the base version first and then share CopyBlock
 * for these four values. Save and Load must keep the same field order after the light base record.
 */
#include "engine/scene/AmbientLight.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

CAmbientLight::CAmbientLight()
    : m_eType(eLight_Ambient), m_oAmbientColor(0xFFFFFFFFu), m_fIntensity(1.0f), m_bEnabled(true) {
  PlaceDefault();
}

CObject3d* CAmbientLight::Create() { return GMemNew<CAmbientLight>(gmem, __FILE__, __LINE__, __func__); }

void CAmbientLight::CopyBlock(CAmbientLight& target) const {
  target.m_eType = m_eType;
  target.m_oAmbientColor = m_oAmbientColor;
  target.m_fIntensity = m_fIntensity;
  target.m_bEnabled = m_bEnabled;
}

void CAmbientLight::Copy(CObject3d& target, CWorld* world) const {
  CObject3d::Copy(target, world);
  // Equal class ids are what make the static_cast valid; a target of another class receives only
  // the base part.
  if (target.GetClassId() == GetClassId()) CopyBlock(static_cast<CAmbientLight&>(target));
}

void CAmbientLight::Instance(CObject3d& target) const {
  CObject3d::Instance(target);
  if (target.GetClassId() == GetClassId()) CopyBlock(static_cast<CAmbientLight&>(target));
}

SerializeResult CAmbientLight::Save(ArchiveStream& stream) const {
  SaveLightBase(stream);
  stream << static_cast<uint32_t>(m_eType) << m_oAmbientColor << m_fIntensity << m_bEnabled;
  return SerializeResult{ClassId::CAmbientLight, 0, nullptr};
}

SerializeResult CAmbientLight::Load(ArchiveStream& stream, unsigned int) {
  LoadLightBase(stream);
  uint32_t type = m_eType;
  stream >> type >> m_oAmbientColor >> m_fIntensity >> m_bEnabled;
  m_eType = static_cast<eLightType>(type);
  return SerializeResult{ClassId::CAmbientLight, 0, nullptr};
}

}  // namespace ORV
