// CGC_SyncThread: a bike graphics component's own render-sync job. At the
// synchronisation point it hands the level of detail, visibility and fade
// the update side chose to the bike's objects, and runs the near-detail
// work (tyre tint) of the bikes drawn at levels 0 and 1. It does nothing
// while the component's skip flag is set (the pit box poses the bike
// itself). It stays registered until the component removes it.
#pragma once

#include "gamelib/racerender/jobs/CRaceJob.h"

class CKD_GraphicsComponent;

class CGC_SyncThread : public RaceRender::CRaceJob {
 public:
  static constexpr int32_t kSortKey = 5;
  explicit CGC_SyncThread(CKD_GraphicsComponent* component) : m_pComponent(component) { SetSortKey(kSortKey); }
  bool SynchronizeMT() override;

 private:
  CKD_GraphicsComponent* m_pComponent;
};
