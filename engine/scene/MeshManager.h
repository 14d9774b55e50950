// ORV::CMeshManager: the reference-holding list of meshes a world keeps,
// and the one place meshes are created.
#pragma once

#include "engine/scene/Mesh.h"
#include "orv/ArchiveCollections.h"
#include "orv/Manager.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CMeshManager : public TManager<CMesh> {
 public:
  CMeshManager() {}
  CMeshManager(const CMeshManager& other) : TManager<CMesh>(other) {}
  CMeshManager& operator=(const CMeshManager& other) {
    TManager<CMesh>::operator=(other);
    return *this;
  }

  unsigned GetClassId() const { return ClassId::CMeshManager; }

  // An empty mesh with one reference, or null without memory.
  static CMesh* Create();

  // Stream record: u32 count, then each mesh under ClassId::CMesh; every
  // mesh read gains the manager's reference.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
};

}  // namespace ORV
