/*
 * Collects distinct riders in the order they arrive, finishes their poses in that order at
 * synchronisation, and holds no rider pointer past that point.
 */
#include "gamelib/race/CKD_RiderSyncQueue.h"

#include "gamelib/vehicles/rider/CKD_RiderComponent.h"

CKD_RiderSyncQueue::CKD_RiderSyncQueue() { m_apRiders.reserve(kRiders); }

void CKD_RiderSyncQueue::Queue(CKD_RiderComponent& rider) {
  for (unsigned i = 0; i < m_apRiders.size(); ++i)
    if (m_apRiders[i] == &rider) return;
  m_apRiders.push_back(&rider);
}

bool CKD_RiderSyncQueue::SynchronizeMT() {
  for (unsigned i = 0; i < m_apRiders.size(); ++i) m_apRiders[i]->FinishPose();
  m_apRiders.clear();
  return false;
}
