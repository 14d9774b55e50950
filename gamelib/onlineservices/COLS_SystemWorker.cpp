#include "gamelib/onlineservices/COLS_SystemWorker.h"

#include <algorithm>

#include "gamelib/onlineservices/COLS_System.h"
#include "gamelib/onlineservices/COLS_SystemSteps.h"
#include "gamelib/onlineservices/IOLS_Task.h"
#include "gamelib/onlineservices/core/CoreTask.h"
#include "gamelib/onlineservices/util/OlsLog.h"
#include "pl/time.h"

namespace OnlineSvc {

namespace {
constexpr uint32_t kOlsWorkPeriodMs = 30;
}

COLS_SystemWorker::~COLS_SystemWorker() { Stop(); }

bool COLS_SystemWorker::Start() {
  if (!m_wake.Initialize(false)) return false;
  CoreStart();
  m_started = m_thread.Launch(ThreadMain, this, 0, -1, "OLSThread");
  if (!m_started) CoreShutdown();
  return m_started;
}

void COLS_SystemWorker::Stop() {
  if (!m_started) return;
  m_quit = true;
  m_wake.SetSignaled();
  m_thread.WaitForCompletion();
  m_started = false;
  // The core finishes its shutdown inside a think: the worker is gone, so
  // the last thinks happen here (its tasks were cancelled, so this is short).
  CoreShutdown();
  const uint32_t deadline = pl::TickCount() + 5000;
  while (CoreGetStatus() == kCoreShuttingDown && static_cast<int32_t>(pl::TickCount() - deadline) < 0) {
    CoreThink(0);
    if (CoreGetStatus() == kCoreShuttingDown) pl::SleepMs(1);
  }
  // Tasks the game left listed are its own, except those the system deletes.
  ApplyQueue();
  for (IOLS_Task* t : m_tasks)
    if (t->IsAutoDelete()) delete t;
  m_tasks.clear();
}

unsigned COLS_SystemWorker::ThreadMain(void* self) {
  static_cast<COLS_SystemWorker*>(self)->Loop();
  return 0;
}

void COLS_SystemWorker::Loop() {
  while (!m_quit) {
    m_wake.WaitForSignal();
    while (!m_quit && COLS_SystemSteps::HasWork(*m_system) && !COLS_SystemSteps::Aborted(*m_system)) {
      WorkPass();
      if (COLS_SystemSteps::HasWork(*m_system) && !COLS_SystemSteps::Aborted(*m_system))
        m_wake.WaitForSignal(kOlsWorkPeriodMs);
    }
    // An aborted pass still lets the tasks see the abort once.
    if (COLS_SystemSteps::Aborted(*m_system)) {
      COLS_SystemSteps::Login(*m_system);
      COLS_SystemSteps::Browse(*m_system);
      COLS_SystemSteps::NatCookie(*m_system);
    }
    COLS_SystemSteps::EndHosting(*m_system);
    CleanTasks();
  }
  m_wake.SetSignaled();
}

void COLS_SystemWorker::WorkPass() {
  COLS_System& sys = *m_system;
  COLS_SystemSteps::ProcessModules(sys);
  COLS_SystemSteps::UsageReport(sys);
  if (sys.GetLastError().category == 0) COLS_SystemSteps::Hosting(sys);
  COLS_SystemSteps::Login(sys);
  COLS_SystemSteps::Browse(sys);
  COLS_SystemSteps::NatCookie(sys);
  // Shutting the services down would drop a report on its way.
  if (!HoldLogout()) COLS_SystemSteps::Logout(sys);
  UpdateTasks();
}

bool COLS_SystemWorker::HoldLogout() {
  if (!COLS_SystemSteps::LogoutRequested(*m_system)) {
    m_logoutHeld = false;
    return false;
  }
  ApplyQueue();
  if (std::none_of(m_tasks.begin(), m_tasks.end(), [](IOLS_Task* t) { return t->HoldsLogout(); })) return false;
  const uint32_t now = pl::TickCount();
  if (!m_logoutHeld) {
    m_logoutHeld = true;
    m_logoutHeldSince = now;
    OlsLog("COLS_System: the logout waits for a report on its way\n");
  }
  return now - m_logoutHeldSince < kOlsLogoutHoldMs;
}

void COLS_SystemWorker::QueueTask(IOLS_Task* task, bool add) {
  pl::ScopedLock hold(m_queueLock);
  m_queue.push_back(QueueEntry{task, add});
}

void COLS_SystemWorker::ApplyQueue() {
  pl::ScopedLock hold(m_queueLock);
  for (const QueueEntry& e : m_queue) {
    if (e.add) {
      m_tasks.push_back(e.task);
      continue;
    }
    auto it = std::find(m_tasks.begin(), m_tasks.end(), e.task);
    if (it != m_tasks.end()) m_tasks.erase(it);
  }
  m_queue.clear();
}

void COLS_SystemWorker::UpdateTasks() {
  ApplyQueue();
  for (size_t i = 0; i < m_tasks.size();) {
    IOLS_Task* t = m_tasks[i];
    // A task its owner deletes may go as soon as its last pass has told the
    // owner so: nothing of the task is read after its Update.
    const bool autoDelete = t->IsAutoDelete();
    const bool removeOnError = t->RemoveOnError();
    const int r = t->Update();
    bool remove = r == kOlsTaskFinished;
    if (r == kOlsTaskFailed) {
      OlsLog("COLS_System::UpdateGsTasks() A OLS_Task has had an error\n");
      m_system->SetLastError(kOlsErrorConnection, 4);
      remove = removeOnError;
    }
    if (!remove) {
      ++i;
      continue;
    }
    m_tasks.erase(m_tasks.begin() + static_cast<std::ptrdiff_t>(i));
    if (autoDelete) delete t;
  }
}

void COLS_SystemWorker::CleanTasks() {
  ApplyQueue();
  for (size_t i = 0; i < m_tasks.size();) {
    IOLS_Task* t = m_tasks[i];
    if (!t->IsAutoDelete()) {
      ++i;
      continue;
    }
    m_tasks.erase(m_tasks.begin() + static_cast<std::ptrdiff_t>(i));
    delete t;
  }
}

}  // namespace OnlineSvc
