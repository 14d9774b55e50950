// ORV::CMaterialManager: the named list of materials that worlds and meshes
// keep (one reference per entry), and the factory that makes a material
// from its class id through TRegistry<CMaterial>.
#pragma once

#include "engine/render/Material.h"
#include "orv/ArchiveCollections.h"
#include "orv/Manager.h"

namespace ORV {

template <>
struct ArchiveClassIdOf<CMaterial> {
  static constexpr uint32_t value = ClassId::CMaterial;
};

class ORV_API CMaterialManager : public TManager<CMaterial> {
 public:
  CMaterialManager() {}
  ~CMaterialManager() override;
  unsigned GetClassId() const { return ClassId::CMaterialManager; }

  // A new material of the class (one reference), or null for a class id no
  // material class is registered under or a failed allocation. The pipeline
  // argument is not used.
  static CMaterial* Create(unsigned classId, eMaterialPipeline pipeline = MATERIAL_PIPELINE_DEFAULT);

  // Stream record: the list as an array of material records; every loaded
  // material gets the manager's reference.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
};

// Registers the nine material classes in TRegistry<CMaterial>; repeated
// calls change nothing.
ORV_API void RegisterMaterialClasses();
// Registers the material classes (and the registry entries above) in the
// stream archive's type registry; repeated calls change nothing.
ORV_API void RegisterMaterialArchiveTypes();

}  // namespace ORV
