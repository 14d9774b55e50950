/*
 * Carries a cockpit's matrices and active flag over the synchronisation point, then applies its
 * visibility on the render side.
 */
#include "gamelib/racerender/jobs/CCockpitSyncThread.h"

#include "gamelib/racerender/cockpit/CKD_3DCockpit.h"

bool CCockpitSyncThread::SynchronizeMT() {
  if (!m_pCockpit) return false;
  m_pCockpit->ApplyMatrices();
  m_bActive = m_pCockpit->IsActive();
  return false;
}

void CCockpitSyncThread::RenderMT() {
  if (!m_pCockpit) return;
  // The first run counts as a change because m_bApplied starts false and would otherwise match an
  // inactive cockpit.
  const bool changed = m_bFirst || m_bActive != m_bApplied;
  m_pCockpit->ApplyVisibility(changed, m_bActive);
  m_bApplied = m_bActive;
  m_bFirst = false;
}
