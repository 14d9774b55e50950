/*
 * Hands tasks to a pool of threads through shared state guarded by m_oLock: a task stack, a count
 * of busy workers and the workers' own records. AddTask pushes a task and calls Dispatch, which
 * gives work to idle workers and wakes them; a worker that finishes takes the next task off the
 * stack itself. The last worker to run dry signals m_oIdle, on which WaitIdle blocks. Stop reuses
 * the wake events, with an empty task and the quit flag set.
 */
#include "gamelib/renderlib/CTaskScheduler.h"

#include <bitset>

#include "pl/thread.h"

namespace RenderLib {

CTaskScheduler::CTaskScheduler() {
  m_oLock.Setup(0);
  m_oIdle.Initialize(false);
  m_oDispatcher.event.Initialize(false);
}

CTaskScheduler::~CTaskScheduler() {
  Stop();
  m_oLock.Close();
}

unsigned CTaskScheduler::AllowedProcessorCount() {
  // A mask with four bits set gives 4; an empty mask gives 1.
  const unsigned n = static_cast<unsigned>(std::bitset<64>(pl::ProcessAffinityMask()).count());
  return n < 2 ? 1 : n;
}

std::string CTaskScheduler::GetWorkerName(unsigned index) const {
  return index < m_uWorkerCount ? m_pWorkers[index].name : std::string();
}

int CTaskScheduler::GetWorkerProcessor(unsigned index) const {
  return index < m_uWorkerCount ? m_pWorkers[index].processor : -1;
}

bool CTaskScheduler::Start(unsigned count, const std::vector<int>& processors) {
  if (m_uWorkerCount) Stop();
  // Zero is a valid count: without workers AddTask runs the task in the calling thread.
  if (count == 0) return true;
  Worker* workers = new (std::nothrow) Worker[count];
  if (!workers) return false;
  {
    ORV::CMutexAutoLock lock(m_oLock);
    m_uWorkerCount = count;
    m_uBusyCount = 0;
    m_oStack.clear();
    m_pWorkers = workers;
  }
  bool ok = true;
  for (unsigned i = 0; i < count; ++i) {
    Worker& w = workers[i];
    w.owner = this;
    w.index = i;
    // Processors {0, 2} with three workers give 0, 2, 0.
    w.processor = processors.empty() ? 0 : processors[i % processors.size()];
    w.name = "Base3dWorldScheduler" + std::to_string(w.processor);
    // Initialize stands first in the expression so that it runs even after an earlier failure:
    // Stop signals the wake event of every worker.
    ok = w.wake.Initialize(false) && ok;
    ok = ok && w.thread.Launch(&CTaskScheduler::WorkerProc, &w, 0, w.processor, w.name.c_str(), 0,
                               ORV::eThreadPriority_Normal, false, 0);
  }
  m_oDispatcher.owner = this;
  // Stop leaves this at 1, which would end a restarted dispatcher at its first wake-up.
  m_oDispatcher.quit = 0;
  // The dispatcher is not pinned: it only hands out tasks.
  m_bDispatcherRunning = ok && m_oDispatcher.thread.Launch(&CTaskScheduler::DispatcherProc, &m_oDispatcher, 0, -1,
                                                           "StartTaskThread", 0, ORV::eThreadPriority_AboveNormal,
                                                           false, 0);
  if (!m_bDispatcherRunning) {
    Stop();
    return false;
  }
  return true;
}

void CTaskScheduler::AddTask(TaskFunc task, void* data) {
  ORV::CMutexAutoLock lock(m_oLock);
  // Clears a signal left by earlier work, which could otherwise let WaitIdle return too soon.
  m_oIdle.SetUnsignaled();
  if (!m_uWorkerCount) {
    // Stopped: nobody would run it, so run it here (outside nothing: the
    // lock is recursive, but a task may add tasks, which land here too).
    if (task) task(data);
    return;
  }
  m_oStack.push_back(Task{task, data});
  if (m_uBusyCount < m_uWorkerCount) Dispatch();
}

void CTaskScheduler::Dispatch() {
  // Every idle worker gets a task (lowest index first, top of the stack
  // first), so workers finishing together are all fed again.
  for (unsigned i = 0; i < m_uWorkerCount && m_uBusyCount < m_uWorkerCount && !m_oStack.empty(); ++i) {
    Worker& w = m_pWorkers[i];
    if (w.busy) continue;
    // The count must equal the number of records with busy set, so both change under the same
    // lock.
    ++m_uBusyCount;
    // This refers into the stack, so its fields are copied before pop_back.
    const Task& top = m_oStack[m_oStack.size() - 1];
    w.function = top.function;
    w.data = top.data;
    w.busy = true;
    w.quit = false;
    m_oStack.pop_back();
    w.wake.SetSignaled();
  }
}

unsigned CTaskScheduler::WorkerProc(void* record) {
  Worker& w = *static_cast<Worker*>(record);
  CTaskScheduler& s = *w.owner;
  for (;;) {
    w.wake.WaitForSignal();
    TaskFunc function;
    void* data;
    {
      ORV::CMutexAutoLock lock(s.m_oLock);
      function = w.function;
      data = w.data;
    }
    for (;;) {
      if (function) function(data);
      ORV::CMutexAutoLock lock(s.m_oLock);
      // A worker that finds more work takes the top task itself rather
      // than going through the dispatcher: one thread hop less per task.
      if (!w.quit && !s.m_oStack.empty()) {
        // The busy count stays as it is, because this worker passes straight from one task to the
        // next.
        const Task& top = s.m_oStack[s.m_oStack.size() - 1];
        function = w.function = top.function;
        data = w.data = top.data;
        s.m_oStack.pop_back();
        continue;
      }
      --s.m_uBusyCount;
      w.function = nullptr;
      w.data = nullptr;
      w.busy = false;
      if (s.m_uBusyCount == 0 && s.m_oStack.empty()) s.m_oIdle.SetSignaled();
      if (!s.m_oStack.empty()) s.m_oDispatcher.event.SetSignaled();
      if (w.quit) return 0;
      break;
    }
  }
}

unsigned CTaskScheduler::DispatcherProc(void* record) {
  Dispatcher& d = *static_cast<Dispatcher*>(record);
  for (;;) {
    d.event.WaitForSignal();
    ORV::CMutexAutoLock lock(d.owner->m_oLock);
    if (d.quit) return 0;
    d.owner->Dispatch();
  }
}

void CTaskScheduler::WaitIdle() {
  bool working;
  {
    ORV::CMutexAutoLock lock(m_oLock);
    working = m_uBusyCount != 0 || !m_oStack.empty();
  }
  // Waits without the lock, which the workers need in order to finish and signal.
  if (working) m_oIdle.WaitForSignal();
}

void CTaskScheduler::Stop() {
  if (m_uWorkerCount) {
    WaitIdle();
    {
      ORV::CMutexAutoLock lock(m_oLock);
      m_oIdle.SetUnsignaled();
      // Each quitting worker takes one off this count in WorkerProc, so it has to start at the
      // full number or the unsigned value would wrap.
      m_uBusyCount = m_uWorkerCount;
      for (unsigned i = 0; i < m_uWorkerCount; ++i) {
        Worker& w = m_pWorkers[i];
        w.function = nullptr;
        w.data = nullptr;
        w.busy = true;
        w.quit = true;
        w.wake.SetSignaled();
      }
    }
    for (unsigned i = 0; i < m_uWorkerCount; ++i) m_pWorkers[i].thread.WaitForCompletion();
    // The dispatcher ends after the workers, since a finishing worker may signal its event, and
    // before the records it reads are deleted.
    if (m_bDispatcherRunning) {
      {
        ORV::CMutexAutoLock lock(m_oLock);
        m_oDispatcher.quit = 1;
      }
      m_oDispatcher.event.SetSignaled();
      m_oDispatcher.thread.WaitForCompletion();
      m_bDispatcherRunning = false;
    }
  }
  ORV::CMutexAutoLock lock(m_oLock);
  delete[] m_pWorkers;
  m_pWorkers = nullptr;
  m_uWorkerCount = 0;
  m_uBusyCount = 0;
  m_oStack.clear();
  m_oIdle.SetUnsignaled();
}

}  // namespace RenderLib
