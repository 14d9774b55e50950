/*
 * Runs queued commands on the render side in batches. PushCommand only fills two pending queues
 * under the lock; SynchronizeMT moves their contents into its own two lists, which it then walks
 * without the lock. One-shot commands are deleted right after they run, persistent ones stay until
 * the destructor.
 */
#include "gamelib/renderlib/CRenderLibThread.h"

#include "engine/runtime/ThreadManager.h"
#include "orv/Memory.h"

namespace RenderLib {

CRenderLibThread::CRenderLibThread(uint32_t firstBuffer, uint32_t secondBuffer)
    : ORV::SyncPointJob(0, firstBuffer, secondBuffer) {
  m_oLock.Setup(0);
}

CRenderLibThread::~CRenderLibThread() {
  for (unsigned i = 0; i < m_active.size(); ++i) DestroyCommand(m_active[i]);
  for (unsigned i = 0; i < m_persistent.size(); ++i) DestroyCommand(m_persistent[i]);
  // Commands still pending were never run; they are ours as well.
  for (unsigned i = 0; i < m_pending.size(); ++i) DestroyCommand(m_pending[i]);
  for (unsigned i = 0; i < m_pendingPersistent.size(); ++i) DestroyCommand(m_pendingPersistent[i]);
  m_oLock.Close();
}

void CRenderLibThread::DestroyCommand(CThreadCommand* command) { ORV::GMemDelete(ORV::gmem, command); }

int32_t CRenderLibThread::PushCommand(CThreadCommand* command, const int32_t& mode) {
  if (!command || (mode != MODE_ONCE && mode != MODE_PERSISTENT)) return -1;
  ORV::CMutexAutoLock lock(m_oLock);
  const bool queued = mode == MODE_ONCE ? m_pending.push_back(command) : m_pendingPersistent.push_back(command);
  return queued ? mode : -1;
}

// Repeats until both pending queues are empty and the persistent list has been run to its end.
// With persistent A and B and a one-shot X queued, where X pushes persistent C, the first pass
// runs X, A, B and the second only C, because ranPersistent stands at 2.
bool CRenderLibThread::SynchronizeMT() {
  unsigned ranPersistent = 0;
  for (;;) {
    {
      ORV::CMutexAutoLock lock(m_oLock);
      if (m_pending.empty() && m_pendingPersistent.empty() && ranPersistent == m_persistent.size()) break;
      // The active list is always empty here: the pending one changes places with it.
      m_active.swap(m_pending);
      for (unsigned i = 0; i < m_pendingPersistent.size(); ++i) m_persistent.push_back(m_pendingPersistent[i]);
      m_pending.clear();
      m_pendingPersistent.clear();
    }
    // Executed outside the lock: a command may push further commands.
    for (unsigned i = 0; i < m_active.size(); ++i) {
      m_active[i]->Execute();
      DestroyCommand(m_active[i]);
      m_active[i] = nullptr;
    }
    m_active.clear();
    // Persistent commands pushed meanwhile land in m_pendingPersistent, so this list cannot grow
    // during the loop.
    const unsigned end = m_persistent.size();
    for (; ranPersistent < end; ++ranPersistent) m_persistent[ranPersistent]->Execute();
  }
  // Read after the loop, so commands queued beside the one that calls Terminate still run.
  return m_bTerminate;
}

CRenderLibThread* CreateRenderLibThread(ORV::CThreadManager* manager) {
  return ORV::GMemNew<CRenderLibThread>(ORV::gmem, __FILE__, __LINE__, __func__,
                                        manager ? manager->GetFirstBufferIndex() : 0u,
                                        manager ? manager->GetSecondBufferIndex() : 1u);
}

}  // namespace RenderLib
