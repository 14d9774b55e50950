// RenderLib::CTaskScheduler: a small pool of worker threads, one per
// processor, that runs independent pieces of a frame's update work. Tasks
// wait on a stack (the last one added is handed out first); a dispatcher
// thread hands queued tasks to idle workers whenever one finishes, and
// WaitIdle blocks until nothing is queued or running. Tasks may add tasks;
// the lock is never held while a task runs. A task must not WaitIdle: it
// would wait for itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orv/GrowableArray.h"
#include "orv/Thread.h"

namespace RenderLib {

class CTaskScheduler {
 public:
  using TaskFunc = void (*)(void* data);

  CTaskScheduler();
  ~CTaskScheduler();
  CTaskScheduler(const CTaskScheduler&) = delete;
  CTaskScheduler& operator=(const CTaskScheduler&) = delete;

  // Starts count workers (stopping any running ones first); worker i asks
  // for processor processors[i % processors.size()] (0 for an empty list)
  // and is named "Base3dWorldScheduler" followed by that number. False when
  // a thread or event could not be made (the scheduler is then stopped).
  bool Start(unsigned count, const std::vector<int>& processors);
  void AddTask(TaskFunc task, void* data);
  void WaitIdle();
  // Finishes all work and ends every thread; on a stopped scheduler it only
  // clears the counters.
  void Stop();

  unsigned GetWorkerCount() const { return m_uWorkerCount; }
  // The full name of worker i ("" out of range).
  std::string GetWorkerName(unsigned index) const;
  int GetWorkerProcessor(unsigned index) const;

  // The processors the process may run on, at least 1.
  static unsigned AllowedProcessorCount();

 private:
  struct Task {
    TaskFunc function;
    void* data;
  };
  struct alignas(32) Worker {
    CTaskScheduler* owner = nullptr;
    ORV::CThread thread;
    ORV::CEvent wake;
    unsigned index = 0;
    bool busy = false;
    bool quit = false;
    TaskFunc function = nullptr;
    void* data = nullptr;
    int processor = 0;
    std::string name;
  };
  struct Dispatcher {
    CTaskScheduler* owner = nullptr;
    ORV::CThread thread;
    ORV::CEvent event;
    uint32_t quit = 0;
  };

  static unsigned WorkerProc(void* record);
  static unsigned DispatcherProc(void* record);
  void Dispatch();  // with the lock held

  ORV::CMutex m_oLock;
  ORV::CEvent m_oIdle;
  unsigned m_uWorkerCount = 0;
  unsigned m_uBusyCount = 0;
  Worker* m_pWorkers = nullptr;
  Dispatcher m_oDispatcher;
  bool m_bDispatcherRunning = false;
  ORV::CGrowableArray<Task> m_oStack;
};

}  // namespace RenderLib
