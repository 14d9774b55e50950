// CKD_RiderSyncQueue: the race world's queue of riders whose pose is to be
// finished at the frame's synchronisation point. Riders are queued on the
// update side during their pose update; the job runs each one's FinishPose
// when the thread manager synchronises (the update side waits then) and
// empties the queue. It stays registered until its owner removes it.
#pragma once

#include "engine/runtime/ThreadSync.h"
#include "orv/GrowableArray.h"

class CKD_RiderComponent;

class CKD_RiderSyncQueue : public ORV::SyncPointJob {
 public:
  enum { kRiders = 27 };
  CKD_RiderSyncQueue();

  // Update side. A rider queued twice is finished once.
  void Queue(CKD_RiderComponent& rider);
  unsigned GetQueued() const { return m_apRiders.size(); }

  bool SynchronizeMT() override;

 private:
  ORV::CGrowableArray<CKD_RiderComponent*> m_apRiders;
};
