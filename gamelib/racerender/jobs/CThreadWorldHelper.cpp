/*
 * Changes the engine's world list in one job at the synchronisation point: add or remove a world,
 * call the matching callback, then sort if asked. The job holds a reference on its world from
 * constructor to destructor, so the world outlives its removal from the list until the callback
 * has run.
 */
#include "gamelib/racerender/jobs/CThreadWorldHelper.h"

#include <vector>

#include "engine/scene/WorldManager.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"

namespace ORV {

int SSortWorlds::Group(const CWorld* world) {
  if (!world) return 2;
  const unsigned id = world->GetClassId();
  if (id == RaceRender::ClassId::CMenuWorld) return 0;
  if (id == RaceRender::ClassId::CGameWorld) return 1;
  return 2;
}

// Worlds of groups 2, 1, 0, 1 end as 0, 1, 1, 2; the strict comparison leaves equal groups
// unswapped.
void SSortWorlds::Sort(CWorldManager& worlds) {
  // Insertion sort by group: stable, and the list is a handful of worlds.
  for (unsigned i = 1; i < worlds.GetSize(); ++i)
    for (unsigned j = i; j > 0 && Group(worlds.GetAt(j)) < Group(worlds.GetAt(j - 1)); --j) worlds.SwapElem(j, j - 1);
}

template <class Order>
CThreadWorldHelper<Order>::CThreadWorldHelper(uint32_t flags, CWorldManager* worlds, CWorld* world, Callback added,
                                              Callback removed)
    : m_uFlags(flags), m_pWorlds(worlds), m_pWorld(world), m_pfnAdded(added), m_pfnRemoved(removed) {
  if (m_pWorld) m_pWorld->AddRef();
}

template <class Order>
CThreadWorldHelper<Order>::~CThreadWorldHelper() {
  if (m_pWorld) m_pWorld->Release();
}

template <class Order>
bool CThreadWorldHelper<Order>::SynchronizeMT() {
  if (m_pWorlds && m_pWorld) {
    // ADD wins when both flags are set. Its callback runs even if the world was already listed.
    if (m_uFlags & ADD) {
      if (!m_pWorlds->Contains(m_pWorld)) m_pWorlds->Add(m_pWorld);
      if (m_pfnAdded) m_pfnAdded(m_pWorld);
    } else if (m_uFlags & REMOVE) {
      m_pWorlds->RemoveIfContained(m_pWorld);
      if (m_pfnRemoved) m_pfnRemoved(m_pWorld);
    }
  }
  // Sorting comes last so that a world just added lands in its group; it needs no world of its
  // own.
  if (m_pWorlds && (m_uFlags & SORT)) Order::Sort(*m_pWorlds);
  // True ends the job, unlike the base class's false, which keeps it registered.
  return true;
}

template class CThreadWorldHelper<SSortWorlds>;

}  // namespace ORV
