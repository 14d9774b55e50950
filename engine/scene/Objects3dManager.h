// ORV::CObjects3dManager: the reference-holding list of scene objects that
// worlds keep (their object and alpha-object managers), with operations on
// whole hierarchies, and the creation of scene objects by class id through
// TRegistry<CObject3d>.
#pragma once

#include "engine/scene/Object3d.h"
#include "orv/ArchiveCollections.h"
#include "orv/Manager.h"
#include "orv/OrvExport.h"
#include "orv/Registry.h"

namespace ORV {

template <>
struct ArchiveClassIdOf<CObject3d> {
  static constexpr uint32_t value = ClassId::CObject3d;
};

class ORV_API CObjects3dManager : public TManager<CObject3d> {
 public:
  CObjects3dManager() {}
  CObjects3dManager(const CObjects3dManager& other) : TManager<CObject3d>(other) {}
  explicit CObjects3dManager(GArchive& archive) : TManager<CObject3d>(archive) {}
  CObjects3dManager& operator=(const CObjects3dManager& other) {
    TManager<CObject3d>::operator=(other);
    return *this;
  }

  unsigned GetClassId() const { return ClassId::CObjects3dManager; }

  // The listed pointers, for in-place reordering (worlds sort their alpha
  // list every frame without allocating).
  CObject3d** GetData() { return m_objects.data(); }

  // The object and its subtree, parents before their children (one
  // reference per listing; an object listed already is listed again).
  void AddHierarchy(CObject3d* object);
  // The subtree's first listings, last subtree first, the object last;
  // objects not listed are skipped.
  void RemoveHierarchy(CObject3d* object);

  // A new object of the registered class with one reference, or null for
  // an id without a creation function.
  static CObject3d* Create(unsigned int classId);

  // Stream record: u32 count, then each object under ClassId::CObject3d;
  // every object read gains the manager's reference.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
};

}  // namespace ORV
