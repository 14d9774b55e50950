/*
 * Builds the cylinder's unit geometry once in the constructor and archives it through the shared
 * shape helpers, with radius and height passed as a two-float array.
 */
#include "engine/scene/Cylinder.h"

#include "orv/Archive.h"
#include "orv/Memory.h"

namespace ORV {

CCylinder::CCylinder() : m_fRadius(1.0f), m_fHeight(1.0f) {
  SetName(TString<char>("DEBUGCylinder"));
  BuildGeometry(BuildDebugCylinderCorners());
}

CObject3d* CCylinder::Create() { return GMemNew<CCylinder>(gmem, __FILE__, __LINE__, __func__); }

SerializeResult CCylinder::Save(ArchiveStream& stream) const {
  const float dims[2] = {m_fRadius, m_fHeight};
  SaveShape(stream, dims, 2);
  return SerializeResult{ClassId::CCylinder, 0, nullptr};
}

SerializeResult CCylinder::Load(ArchiveStream& stream, unsigned) {
  float dims[2] = {m_fRadius, m_fHeight};
  const SerializeResult result = LoadShape(stream, dims, 2, ClassId::CCylinder);
  // Radius first, then height, the same order in which Save writes them.
  m_fRadius = dims[0], m_fHeight = dims[1];
  return result;
}

}  // namespace ORV
