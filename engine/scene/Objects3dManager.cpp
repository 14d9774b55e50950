/*
 * Lists and unlists whole object subtrees by recursion, creates objects through the class
 * registry, and streams the list by handing it to the base manager's operators.
 */
#include "engine/scene/Objects3dManager.h"

namespace ORV {

void CObjects3dManager::AddHierarchy(CObject3d* object) {
  if (!object) return;
  Add(object);
  const CGrowableArray<CObject3d*>& children = object->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i) AddHierarchy(children[i]);
}

void CObjects3dManager::RemoveHierarchy(CObject3d* object) {
  if (!object) return;
  // The object stays alive while its parent (or the caller) holds it; the
  // children are held by the object itself.
  const CGrowableArray<CObject3d*>& children = object->GetChildren();
  // Children go last to first, each with its own subtree: for A with leaf children B and C, the
  // removal order is C, B, A.
  for (unsigned i = children.size(); i-- > 0;) RemoveHierarchy(children[i]);
  RemoveIfContained(object);
}

CObject3d* CObjects3dManager::Create(unsigned int classId) {
  TRegistry<CObject3d>* registry = TRegistry<CObject3d>::GetInstance();
  // A missing registry ends like an unknown id, with null.
  TRegistry<CObject3d>::CreateFunc create = registry ? registry->GetCreateFunc(classId) : nullptr;
  return create ? create() : nullptr;
}

SerializeResult CObjects3dManager::Save(ArchiveStream& stream) const {
  stream << static_cast<const TManager<CObject3d>&>(*this);
  return SerializeResult{ClassId::CObjects3dManager, 0, nullptr};
}

SerializeResult CObjects3dManager::Load(ArchiveStream& stream, unsigned int) {
  stream >> static_cast<TManager<CObject3d>&>(*this);
  return SerializeResult{ClassId::CObjects3dManager, 0, nullptr};
}

}  // namespace ORV
