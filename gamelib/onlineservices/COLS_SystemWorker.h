// The online-service worker: the thread "OLSThread" of COLS_System. It
// sleeps on the wake event until a login, then loops every 30 ms while the
// system has work: core tasks, presence, competition, the usage report,
// hosting, the system's four tasks and the game's IOLS_Task list. The game
// adds and removes its tasks through a queue under the system lock; the
// list itself is the worker's alone.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "orv/Thread.h"
#include "pl/thread.h"

namespace OnlineSvc {

class COLS_System;
class IOLS_Task;

class COLS_SystemWorker {
 public:
  explicit COLS_SystemWorker(COLS_System* system) : m_system(system) {}
  ~COLS_SystemWorker();

  // False (logged) when the thread could not start.
  bool Start();
  // Sets the quit flag, wakes the thread and joins it.
  void Stop();
  void Wake() { m_wake.SetSignaled(); }
  bool Running() const { return m_started; }

  void QueueTask(IOLS_Task* task, bool add);
  // What the list holds (worker thread, or tests once the worker is idle).
  size_t TaskCount() const { return m_tasks.size(); }

 private:
  static unsigned ThreadMain(void* self);
  void Loop();
  void WorkPass();
  void ApplyQueue();
  void UpdateTasks();
  void CleanTasks();
  // A logout is requested while a listed task holds it, within the hold's
  // time: the logout step waits a pass.
  bool HoldLogout();

  COLS_System* m_system;
  ORV::CThread m_thread;
  ORV::CEvent m_wake;
  std::atomic<bool> m_quit{false};
  bool m_started = false;
  pl::CriticalSection m_queueLock;
  struct QueueEntry {
    IOLS_Task* task;
    bool add;
  };
  std::vector<QueueEntry> m_queue;
  std::vector<IOLS_Task*> m_tasks;
  bool m_logoutHeld = false;
  uint32_t m_logoutHeldSince = 0;
};

}  // namespace OnlineSvc
