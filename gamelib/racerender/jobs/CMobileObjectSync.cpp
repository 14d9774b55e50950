/*
 * Collects world matrices per scene object and applies them together at the synchronisation point.
 */
#include "gamelib/racerender/jobs/CMobileObjectSync.h"

#include "engine/scene/Object3d.h"

CMobileObjectSync::CMobileObjectSync() { m_aoQueued.reserve(16); }

void CMobileObjectSync::Queue(ORV::CObject3d* object, const ORV::GMatrix& world) {
  if (!object) return;
  // A linear search keeps one entry per object, so the later matrix replaces the earlier one in
  // place.
  for (unsigned i = 0; i < m_aoQueued.size(); ++i)
    if (m_aoQueued[i].m_pObject == object) {
      m_aoQueued[i].m_mWorld = world;
      return;
    }
  m_aoQueued.push_back({object, world});
}

bool CMobileObjectSync::SynchronizeMT() {
  // Queued pointers are used here without a reference being held, so Forget must run before the
  // objects go.
  for (unsigned i = 0; i < m_aoQueued.size(); ++i) m_aoQueued[i].m_pObject->SetWorldMatrix(m_aoQueued[i].m_mWorld);
  m_aoQueued.clear();
  return false;
}
