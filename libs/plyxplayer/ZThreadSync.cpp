/*
 * Each synchronisation arms one Update for the next UpdateST or UpdateMT call, and only the
 * multithreaded path can flip the buffer index.
 */
#include "libs/plyxplayer/ZThreadSync.h"

#include "libs/plyxplayer/ZPlayer.h"

CKD_ZPlayerThreadSync::CKD_ZPlayerThreadSync(CKD_ZPlayer* player, int bufferIndex, uint32_t first, uint32_t second)
    : CKD_ZIndexThreadSync(0, first, second), m_iBufferIndex(bufferIndex & 1), m_poPlayer(player) {}

void CKD_ZPlayerThreadSync::RunPendingUpdate() {
  if (m_bUpdatePending.load() && m_poPlayer) m_poPlayer->Update();
  // Cleared only after Update returns, so IsUpdatePending stays true while it runs.
  m_bUpdatePending.store(false);
}

bool CKD_ZPlayerThreadSync::SynchronizeST() {
  m_bUpdatePending.store(true);
  m_bSynchronised.store(true);
  return false;
}

bool CKD_ZPlayerThreadSync::SynchronizeMT() {
  m_bUpdatePending.store(true);
  m_bSynchronised.store(true);
  // A value of -1 permits the flip: index 0 becomes 1, and 1 becomes (1 + 1) % 2 = 0.
  if (!m_poPlayer || m_poPlayer->GetSynchronisedIndex() != -1)
    m_iBufferIndex.store((m_iBufferIndex.load() + 1) % m_iBufferCount);
  return false;
}
