// CThreadGhost: builds the ghost's bike and rider models on the render side
// (through the race scene's resource helper) at the first synchronisation
// point after it was added, then calls its callback and is removed.
#pragma once

#include <cstdint>

#include "engine/runtime/ThreadSync.h"
#include "gamelib/shell/jobs/ThreadSyncCallback.h"

class CThreadGhost : public ORV::SyncPointJob {
 public:
  CThreadGhost(uint32_t firstBuffer, uint32_t secondBuffer) : SyncPointJob(0, firstBuffer, secondBuffer) {}

  void SetCallback(PFN_ThreadSyncCallback callback, uint64_t value) {
    m_pfnCallback = callback;
    m_uValue = value;
  }

  bool SynchronizeMT() override;

 private:
  PFN_ThreadSyncCallback m_pfnCallback = nullptr;
  uint64_t m_uValue = 0;
};
