/*
 * Passes the synchronisation point on to a graphics component, unless it is null or skipped.
 */
#include "gamelib/racerender/jobs/CGC_SyncThread.h"

#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"

bool CGC_SyncThread::SynchronizeMT() {
  if (m_pComponent && !m_pComponent->IsSkipped()) m_pComponent->SynchronizeRenderState();
  return false;
}
