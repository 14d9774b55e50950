/*
 * Builds the named debug cone on the shared radial shape and streams its two dimensions, radius
 * first.
 */
#include "engine/scene/Cone.h"

#include "orv/Archive.h"
#include "orv/Memory.h"

namespace ORV {

CCone::CCone() : m_fRadius(1.0f), m_fHeight(1.0f) {
  SetName(TString<char>("DEBUGCone"));
  BuildGeometry(BuildDebugConeCorners());
}

CObject3d* CCone::Create() { return GMemNew<CCone>(gmem, __FILE__, __LINE__, __func__); }

SerializeResult CCone::Save(ArchiveStream& stream) const {
  const float dims[2] = {m_fRadius, m_fHeight};
  SaveShape(stream, dims, 2);
  return SerializeResult{ClassId::CCone, 0, nullptr};
}

SerializeResult CCone::Load(ArchiveStream& stream, unsigned) {
  // Starts from the present size, so a value that LoadShape leaves alone survives the write-back,
  // which happens whatever the result.
  float dims[2] = {m_fRadius, m_fHeight};
  const SerializeResult result = LoadShape(stream, dims, 2, ClassId::CCone);
  m_fRadius = dims[0], m_fHeight = dims[1];
  return result;
}

}  // namespace ORV
