/*
 * Builds the debug arrow's geometry once at construction and moves its radius and height to and
 * from archives through the shared shape record.
 */
#include "engine/scene/Arrow.h"

#include "orv/Archive.h"
#include "orv/Memory.h"

namespace ORV {

CArrow::CArrow() : m_fRadius(1.0f), m_fHeight(1.0f) {
  SetName(TString<char>("DEBUGArrow"));
  BuildGeometry(BuildDebugArrowCorners());
}

CObject3d* CArrow::Create() { return GMemNew<CArrow>(gmem, __FILE__, __LINE__, __func__); }

SerializeResult CArrow::Save(ArchiveStream& stream) const {
  const float dims[2] = {m_fRadius, m_fHeight};
  SaveShape(stream, dims, 2);
  return SerializeResult{ClassId::CArrow, 0, nullptr};
}

SerializeResult CArrow::Load(ArchiveStream& stream, unsigned) {
  // Entries that LoadShape does not write keep the present values; the order, radius then height,
  // must match Save.
  float dims[2] = {m_fRadius, m_fHeight};
  const SerializeResult result = LoadShape(stream, dims, 2, ClassId::CArrow);
  m_fRadius = dims[0], m_fHeight = dims[1];
  return result;
}

}  // namespace ORV
