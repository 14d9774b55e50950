// CSkipFrame: lets one whole update pass go by before it reports. It is
// added while the game thread runs; the first update pass after that arms
// it, and the synchronisation point that follows calls its callback and
// removes it, never the one that ends the pass in which it was added. In
// single-thread mode the same happens through the single-thread slots.
#pragma once

#include <cstdint>

#include "engine/runtime/ThreadSync.h"
#include "gamelib/shell/jobs/ThreadSyncCallback.h"

class CSkipFrame : public ORV::ThreadSync {
 public:
  CSkipFrame(uint32_t firstBuffer, uint32_t secondBuffer) : ThreadSync(0, firstBuffer, secondBuffer) {}

  void SetCallback(PFN_ThreadSyncCallback callback, uint64_t value) {
    m_pfnCallback = callback;
    m_uValue = value;
  }
  bool IsArmed() const { return m_bArmed != 0; }

  void UpdateST() override { UpdateMT(); }
  void RenderST() override {}
  bool SynchronizeST() override { return SynchronizeMT(); }
  void UpdateMT() override { m_bArmed = 1; }
  void RenderMT() override {}
  bool SynchronizeMT() override;

 private:
  PFN_ThreadSyncCallback m_pfnCallback = nullptr;
  uint64_t m_uValue = 0;
  uint8_t m_bArmed = 0;
};
