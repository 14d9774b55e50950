#include "engine/scene/Object3dId.h"

#include "orv/GArchive.h"

namespace ORV {

namespace {
// Scene objects are changed from one thread at a time; the counter is
// atomic all the same, so that two loaders never share a number.
uint32_t g_uiUniqueCounter = 0;
}  // namespace

uint32_t CObject3dId::GenerateUniqueId() { return __atomic_add_fetch(&g_uiUniqueCounter, 1u, __ATOMIC_RELAXED); }

// The number at 16 is not read: a loaded identifier gets a new one.
unsigned CObject3dId::Serialize(GArchive& archive) {
  CObjectId::Serialize(archive);
  archive.Plain(16, m_uiUniqueId);
  archive.Blank(20);
  if (archive.IsLoading()) RenewUniqueId();
  return 24;
}

}  // namespace ORV
