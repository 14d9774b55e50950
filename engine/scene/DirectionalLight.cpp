/*
 * Creates directional lights and reads and writes their stream record, which is the colour block
 * and then the enabled flag, through helpers inherited from the coloured light.
 */
#include "engine/scene/DirectionalLight.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

CDirectionalLight::CDirectionalLight() : CColoredLight(eLight_Directional) {}

CObject3d* CDirectionalLight::Create() { return GMemNew<CDirectionalLight>(gmem, __FILE__, __LINE__, __func__); }

SerializeResult CDirectionalLight::Save(ArchiveStream& stream) const {
  SaveColorBlock(stream);
  SaveEnabled(stream);
  return SerializeResult{ClassId::CDirectionalLight, 0, nullptr};
}

// Reads the two parts in the order Save writes them; the version argument is not used.
SerializeResult CDirectionalLight::Load(ArchiveStream& stream, unsigned int) {
  LoadColorBlock(stream);
  LoadEnabled(stream);
  return SerializeResult{ClassId::CDirectionalLight, 0, nullptr};
}

}  // namespace ORV
