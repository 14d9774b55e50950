#include "engine/runtime/EntityManager.h"

#include "orv/Memory.h"

namespace ORV {

CEntityManager::CEntityManager() : m_sWorkingDirectory("./") {}

// The members would go in the opposite order: behaviour records (and their
// modules) first, while the AIs still hold behaviour objects whose code and
// deallocator live in those modules.
CEntityManager::~CEntityManager() {
  RemoveAll();
  m_oAIs.RemoveAll();
  m_oBehaviours.RemoveAll();
}

CEntity* CEntityManager::Create() { return GMemNew<CEntity>(gmem, __FILE__, __LINE__, __func__); }

bool CEntityManager::Terminate() {
  RemoveAll();
  m_oAIs.RemoveAll();
  for (unsigned i = 0; i < m_oBehaviours.GetSize(); ++i) {
    IBehaviourBase* behaviour = m_oBehaviours.GetAt(i)->GetInterface();
    if (behaviour) behaviour->Terminate();
  }
  m_oBehaviours.RemoveAll();
  return true;
}

}  // namespace ORV
