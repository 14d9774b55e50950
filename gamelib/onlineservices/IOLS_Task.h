// OnlineSvc::IOLS_Task: a unit of work the online-service worker thread
// runs on each pass while there is work (statistics reads and reports,
// arbitration, voice). Update answers 0 while the task goes on, 1 when it
// finished, 2 when it failed (which forces a logout). An auto-delete task
// is destroyed by the system when it leaves the list; a task that asks to
// be removed on error leaves the list when it fails. A task that holds the
// logout (a statistics report on its way) keeps the services up after a
// logout request until it lets go, or for kOlsLogoutHoldMs at most.
#pragma once

namespace OnlineSvc {

enum OlsTaskResult : int { kOlsTaskRunning = 0, kOlsTaskFinished = 1, kOlsTaskFailed = 2 };
constexpr unsigned kOlsLogoutHoldMs = 10000;

class IOLS_Task {
 public:
  virtual ~IOLS_Task() = default;
  virtual int Update() = 0;
  virtual bool IsAutoDelete() { return false; }
  virtual bool RemoveOnError() { return false; }
  virtual bool HoldsLogout() { return false; }
};

}  // namespace OnlineSvc
