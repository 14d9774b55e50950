/*
 * Builds the unit cube's geometry once at construction and moves its three dimensions to and from
 * archives through the shared shape record.
 */
#include "engine/scene/Box.h"

#include "orv/Archive.h"
#include "orv/Memory.h"

namespace ORV {

CBox::CBox() : m_fWidth(1.0f), m_fHeight(1.0f), m_fDepth(1.0f) {
  SetName(TString<char>("DEBUGBox"));
  BuildGeometry(BuildDebugBoxCorners());
}

CObject3d* CBox::Create() { return GMemNew<CBox>(gmem, __FILE__, __LINE__, __func__); }

SerializeResult CBox::Save(ArchiveStream& stream) const {
  const float dims[3] = {m_fWidth, m_fHeight, m_fDepth};
  SaveShape(stream, dims, 3);
  return SerializeResult{ClassId::CBox, 0, nullptr};
}

SerializeResult CBox::Load(ArchiveStream& stream, unsigned) {
  // Entries that LoadShape does not write keep the present size, and the copy back happens
  // whatever the result.
  float dims[3] = {m_fWidth, m_fHeight, m_fDepth};
  const SerializeResult result = LoadShape(stream, dims, 3, ClassId::CBox);
  m_fWidth = dims[0], m_fHeight = dims[1], m_fDepth = dims[2];
  return result;
}

}  // namespace ORV
