/*
 * Gives lights their starting placement and a stream record made of the scene-object record alone,
 * with two helpers that let derived lights nest that record inside their own.
 */
#include "engine/scene/Light.h"

#include "orv/Archive.h"

namespace ORV {

// The resulting view direction is (1, -1, -1), before normalising.
void CLight::PlaceDefault() { LookAt(GVector3(-3.0f, 3.0f, 1.0f), GVector3(-2.0f, 2.0f, 0.0f), GVector3(0.0f, 1.0f, 0.0f)); }

SerializeResult CLight::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const CObject3d*>(this), ClassId::CObject3d);
  return SerializeResult{ClassId::CLight, 0, nullptr};
}

SerializeResult CLight::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<CObject3d*>(this), ClassId::CObject3d, Archive::eINTERFACE_BASE);
  return SerializeResult{ClassId::CLight, 0, nullptr};
}

void CLight::SaveLightBase(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const CLight*>(this), ClassId::CLight);
}

void CLight::LoadLightBase(ArchiveStream& stream) {
  stream.GetOwner()->LoadInterface(static_cast<CLight*>(this), ClassId::CLight, Archive::eINTERFACE_BASE);
}

}  // namespace ORV
