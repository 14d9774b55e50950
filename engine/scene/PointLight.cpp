/*
 * Builds a point light and streams its record in two steps, the attenuated block and then the
 * enabled state; Save and Load must keep the same order or the values come back misread.
 */
#include "engine/scene/PointLight.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

CPointLight::CPointLight() : CAttenuatedLight(eLight_Point) {}

CObject3d* CPointLight::Create() { return GMemNew<CPointLight>(gmem, __FILE__, __LINE__, __func__); }

SerializeResult CPointLight::Save(ArchiveStream& stream) const {
  SaveAttenuatedBlock(stream);
  SaveEnabled(stream);
  return SerializeResult{ClassId::CPointLight, 0, nullptr};
}

SerializeResult CPointLight::Load(ArchiveStream& stream, unsigned int) {
  LoadAttenuatedBlock(stream);
  LoadEnabled(stream);
  return SerializeResult{ClassId::CPointLight, 0, nullptr};
}

}  // namespace ORV
