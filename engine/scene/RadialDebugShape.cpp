/*
 * Gives the cone, cylinder and arrow one constructor and one stream record, so each concrete class
 * supplies just its name and corner list.
 */
#include "engine/scene/RadialDebugShape.h"

#include "engine/scene/Arrow.h"
#include "engine/scene/Cone.h"
#include "engine/scene/Cylinder.h"
#include "orv/Archive.h"
#include "orv/Memory.h"

namespace ORV {

CRadialDebugShape::CRadialDebugShape(const char* name, const std::vector<SDebugShapeCorner>& corners) {
  SetName(TString<char>(name));
  BuildGeometry(corners);
}

SerializeResult CRadialDebugShape::Save(ArchiveStream& stream) const {
  // The order radius, then height is part of the record; Load unpacks the same two slots.
  const float dims[2] = {m_fRadius, m_fHeight};
  SaveShape(stream, dims, 2);
  return SerializeResult{GetClassId(), 0, nullptr};
}

SerializeResult CRadialDebugShape::Load(ArchiveStream& stream, unsigned) {
  // The array starts from the current dimensions, so a slot that LoadShape leaves unwritten keeps
  // its present value when both are copied back.
  float dims[2] = {m_fRadius, m_fHeight};
  const SerializeResult result = LoadShape(stream, dims, 2, GetClassId());
  m_fRadius = dims[0], m_fHeight = dims[1];
  return result;
}

CCone::CCone() : CRadialDebugShape("DEBUGCone", BuildDebugConeCorners()) {}
CObject3d* CCone::Create() { return GMemNew<CCone>(gmem, __FILE__, __LINE__, __func__); }

CCylinder::CCylinder() : CRadialDebugShape("DEBUGCylinder", BuildDebugCylinderCorners()) {}
CObject3d* CCylinder::Create() { return GMemNew<CCylinder>(gmem, __FILE__, __LINE__, __func__); }

CArrow::CArrow() : CRadialDebugShape("DEBUGArrow", BuildDebugArrowCorners()) {}
CObject3d* CArrow::Create() { return GMemNew<CArrow>(gmem, __FILE__, __LINE__, __func__); }

}  // namespace ORV
