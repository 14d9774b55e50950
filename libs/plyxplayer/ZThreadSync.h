// The player's render-sync job. At each synchronisation point of the
// engine's thread manager it flips the player's buffer index (unless the
// player asked for a synchronisation without a flip) and arms the player's
// Update, which the job runs at the start of the next engine update. The
// render side reads the buffer index without a lock, so it is atomic.
#pragma once

#include <atomic>

#include "engine/runtime/ThreadSync.h"

class CKD_ZPlayer;

class CKD_ZIndexThreadSync : public ORV::ThreadSync {
 public:
  using ORV::ThreadSync::ThreadSync;
};

class CKD_ZPlayerThreadSync : public CKD_ZIndexThreadSync {
 public:
  CKD_ZPlayerThreadSync(CKD_ZPlayer* player, int bufferIndex, uint32_t first, uint32_t second);

  void UpdateST() override { RunPendingUpdate(); }
  void UpdateMT() override { RunPendingUpdate(); }
  void RenderST() override { RenderMT(); }
  bool SynchronizeST() override;
  void RenderMT() override {}
  bool SynchronizeMT() override;

  const std::atomic<int>* GetBufferIndexPointer() const { return &m_iBufferIndex; }
  int GetBufferIndex() const { return m_iBufferIndex.load(); }
  bool IsSynchronised() const { return m_bSynchronised.load(); }
  void ClearSynchronised() { m_bSynchronised.store(false); }
  bool IsUpdatePending() const { return m_bUpdatePending.load(); }

 private:
  void RunPendingUpdate();

  std::atomic<int> m_iBufferIndex;
  int m_iBufferCount = 2;
  CKD_ZPlayer* m_poPlayer;
  std::atomic<bool> m_bUpdatePending{false};
  std::atomic<bool> m_bSynchronised{false};
};
