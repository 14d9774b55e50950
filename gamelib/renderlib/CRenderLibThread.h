// RenderLib::CRenderLibThread: the command queue of one render-library
// owner (a world, a scene, a section), run as an engine synchronisation job.
// The game thread pushes commands; at every synchronisation the render side
// executes them: one-shot commands (mode 0) once, in push order, at the
// first synchronisation after their push; persistent commands (mode 1) at
// every synchronisation from the one they were pushed in, after that call's
// one-shot commands. A command pushed while the queue runs executes in the
// same synchronisation. The lock guards only the pending queues and is
// never held while a command runs, so a command may push more.
//
// An owner ends its thread by having a command set the terminate flag on
// the render side (Terminate) and forgetting the pointer: the thread manager
// then removes and destroys it, which destroys the persistent commands.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/runtime/ThreadSync.h"
#include "gamelib/renderlib/CThreadCommand.h"
#include "orv/GrowableArray.h"
#include "orv/Thread.h"

namespace ORV {
class CThreadManager;
}

namespace RenderLib {

class CRenderLibThread : public ORV::SyncPointJob {
 public:
  enum EMode : int32_t { MODE_ONCE = 0, MODE_PERSISTENT = 1 };

  explicit CRenderLibThread(uint32_t firstBuffer = 0, uint32_t secondBuffer = 1);
  ~CRenderLibThread() override;
  CRenderLibThread(const CRenderLibThread&) = delete;
  CRenderLibThread& operator=(const CRenderLibThread&) = delete;

  // Queues a command by mode and answers the mode. A null command (its
  // allocation failed), a mode other than 0 and 1 or a queue that cannot
  // grow queues nothing, answers -1 and leaves the command with the caller.
  int32_t PushCommand(CThreadCommand* command, const int32_t& mode);
  // Set from a command running on the render side: the thread manager
  // removes the thread after this synchronisation.
  void Terminate() { m_bTerminate = true; }
  bool IsTerminating() const { return m_bTerminate; }

  // Runs the queues; answers the terminate flag.
  bool SynchronizeMT() override;

  unsigned GetPersistentCount() const { return m_persistent.size(); }

 private:
  static void DestroyCommand(CThreadCommand* command);

  ORV::CGrowableArray<CThreadCommand*> m_active;
  ORV::CGrowableArray<CThreadCommand*> m_pending;
  ORV::CGrowableArray<CThreadCommand*> m_persistent;
  ORV::CGrowableArray<CThreadCommand*> m_pendingPersistent;
  bool m_bTerminate = false;
  ORV::CMutex m_oLock;
};

// Allocates a command thread carrying the manager's current buffer pair;
// the caller registers it with CThreadManager::Add. Null when allocation
// fails.
CRenderLibThread* CreateRenderLibThread(ORV::CThreadManager* manager);

// Builds a command of type T with the engine allocator and pushes it; false
// (and nothing queued) when the thread is null or the allocation failed.
template <class T, class... Args>
bool PushNewCommand(CRenderLibThread* thread, int32_t mode, Args&&... args);

}  // namespace RenderLib

#include "orv/Memory.h"

template <class T, class... Args>
bool RenderLib::PushNewCommand(CRenderLibThread* thread, int32_t mode, Args&&... args) {
  if (!thread) return false;
  T* command = ORV::GMemNew<T>(ORV::gmem, __FILE__, __LINE__, __func__, std::forward<Args>(args)...);
  if (!command) return false;
  if (thread->PushCommand(command, mode) != mode) {
    ORV::GMemDelete(ORV::gmem, static_cast<CThreadCommand*>(command));
    return false;
  }
  return true;
}
