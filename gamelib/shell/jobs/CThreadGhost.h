// CThreadGhost: builds the ghost's bike and rider models on the render side
// (through the race scene's resource helper) at the first synchronisation
// point after it was added, then calls its callback and is removed.
#pragma once

#include <cstdint>

#include "engine/runtime/ThreadSync.h"
#include "gamelib/shell/jobs/ThreadSyncCallback.h"

class CThreadGhost : public ORV::ThreadSync {
 public:
  CThreadGhost(uint32_t firstBuffer, uint32_t secondBuffer) : ThreadSync(0, firstBuffer, secondBuffer) {}

  void SetCallback(PFN_ThreadSyncCallback callback, uint64_t value) {
    m_pfnCallback = callback;
    m_uValue = value;
  }

  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override { return SynchronizeMT(); }
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override;

 private:
  PFN_ThreadSyncCallback m_pfnCallback = nullptr;
  uint64_t m_uValue = 0;
};
