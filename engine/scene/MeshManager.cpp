/*
 * Creates meshes with GMemNew, and saves or loads the manager by passing its TManager<CMesh> base
 * to the stream operators, which alone decide the record's layout.
 */
#include "engine/scene/MeshManager.h"

namespace ORV {

CMesh* CMeshManager::Create() { return GMemNew<CMesh>(gmem, __FILE__, __LINE__, __func__); }

SerializeResult CMeshManager::Save(ArchiveStream& stream) const {
  stream << static_cast<const TManager<CMesh>&>(*this);
  return SerializeResult{ClassId::CMeshManager, 0, nullptr};
}

SerializeResult CMeshManager::Load(ArchiveStream& stream, unsigned int) {
  stream >> static_cast<TManager<CMesh>&>(*this);
  return SerializeResult{ClassId::CMeshManager, 0, nullptr};
}

}  // namespace ORV
