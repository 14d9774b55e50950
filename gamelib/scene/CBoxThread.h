// CBoxThread: the box manager's synchronisation job. At every frame's
// synchronisation point, where neither side runs, it runs the manager's
// Update; it stays registered until the manager removes it.
#pragma once

#include "engine/runtime/ThreadSync.h"

class CKD_BoxManager;

class CBoxThread : public ORV::SyncPointJob {
 public:
  explicit CBoxThread(CKD_BoxManager& manager) : m_oManager(manager) {}
  bool SynchronizeMT() override;

 private:
  CKD_BoxManager& m_oManager;
};
