#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"

#include "engine/runtime/ThreadManager.h"
#include "orv/Memory.h"

namespace {

std::atomic<int32_t> g_iLayoutDrawCounter{0};
std::atomic<int32_t> g_iLayoutDrawCopy{0};
ORV::CThreadManager* g_poLayoutThreadManager = nullptr;
CKD_Layout_EnableDrawThreadsync* g_poLayoutDrawJob = nullptr;

}  // namespace

bool CKD_Layout_EnableDrawThreadsync::SynchronizeST() {
  g_iLayoutDrawCopy.store(g_iLayoutDrawCounter.load());
  return false;
}

bool CKD_Layout_EnableDrawThreadsync::SynchronizeMT() {
  g_iLayoutDrawCopy.store(g_iLayoutDrawCounter.load());
  return false;
}

CKD_Layout_EnableDrawThreadsync* CKD_Layout_EnableDrawThreadsync::Instance() {
  if (!g_poLayoutDrawJob) {
    if (g_poLayoutThreadManager) {
      g_poLayoutDrawJob = ORV::GMemNew<CKD_Layout_EnableDrawThreadsync>(ORV::gmem, __FILE__, __LINE__, __func__);
      // The thread manager owns it from here.
      if (g_poLayoutDrawJob) g_poLayoutThreadManager->Add(g_poLayoutDrawJob);
    } else {
      // Nobody runs jobs: the one of the process, driven by hand.
      static CKD_Layout_EnableDrawThreadsync s_unowned;
      g_poLayoutDrawJob = &s_unowned;
    }
  }
  return g_poLayoutDrawJob;
}

void CKD_Layout_EnableDrawThreadsync::SetThreadManager(ORV::CThreadManager* manager) {
  if (manager == g_poLayoutThreadManager) return;
  // A job the old manager owns goes with it (it destroys removed jobs);
  // the next layout makes one for the new manager.
  if (g_poLayoutThreadManager && g_poLayoutDrawJob) {
    g_poLayoutThreadManager->Remove(g_poLayoutDrawJob);
    g_poLayoutDrawJob = nullptr;
  }
  g_poLayoutThreadManager = manager;
}

int32_t CKD_Layout_EnableDrawThreadsync::GetCounter() { return g_iLayoutDrawCounter.load(); }
void CKD_Layout_EnableDrawThreadsync::SetCounter(int32_t value) { g_iLayoutDrawCounter.store(value); }
int32_t CKD_Layout_EnableDrawThreadsync::GetRenderCopy() { return g_iLayoutDrawCopy.load(); }

void EnableLayoutDraw(bool enable) { g_iLayoutDrawCounter.fetch_add(enable ? 1 : -1); }
