// CCockpitSyncThread: the cockpit's render-sync job (sort key 8). At the
// synchronisation point it writes the cockpit's matrices into its parts
// and notes the cockpit's active flag; on the render side it shows or
// hides the cockpit when that flag changed (and on its first run).
#pragma once

#include "gamelib/racerender/jobs/CRaceJob.h"

class CKD_3DCockpit;

class CCockpitSyncThread : public RaceRender::CRaceJob {
 public:
  CCockpitSyncThread() { SetSortKey(8); }
  void SetCockpit(CKD_3DCockpit* cockpit) { m_pCockpit = cockpit; }
  bool SynchronizeMT() override;
  void RenderMT() override;

 private:
  CKD_3DCockpit* m_pCockpit = nullptr;
  bool m_bActive = false;
  bool m_bApplied = false;
  bool m_bFirst = true;
};
