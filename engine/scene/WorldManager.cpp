#include "engine/scene/WorldManager.h"

#include <algorithm>

namespace ORV {

CWorldManager::CWorldManager() : m_oWorkingDirectory("./") {}

CWorldManager::~CWorldManager() {}

CWorld* CWorldManager::Create(unsigned classId) {
  TRegistry<CWorld>* registry = TRegistry<CWorld>::GetInstance();
  typename TRegistry<CWorld>::CreateFunc create = registry ? registry->GetCreateFunc(classId) : nullptr;
  return create ? create() : nullptr;
}

bool CWorldManager::Terminate() {
  RemoveAll();
  return true;
}

void CWorldManager::Sort() {
  // A stable insertion sort: few worlds, and equal ids keep their order.
  for (unsigned i = 1; i < GetSize(); ++i)
    for (unsigned j = i; j > 0 && GetAt(j)->GetClassId() < GetAt(j - 1)->GetClassId(); --j) SwapElem(j, j - 1);
}

}  // namespace ORV
