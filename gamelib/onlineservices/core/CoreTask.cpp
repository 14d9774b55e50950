/*
 * Runs asynchronous tasks cooperatively: CoreExecuteTask starts and lists a task, and each
 * CoreThink pass advances it through its hooks until CoreTaskThink removes and deletes it. Starts
 * and shutdowns are counted, and the last shutdown only cancels the tasks. A later CoreThink that
 * finds the list empty finishes the teardown, so thinking must go on after CoreShutdown.
 */
#include "gamelib/onlineservices/core/CoreTask.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "gamelib/onlineservices/http/HttpEngine.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace OnlineSvc {
namespace {

struct CoreManager {
  std::atomic<int32_t> refCount{0};
  std::atomic<bool> started{false};
  std::atomic<bool> shuttingDown{false};
  // Recursive because CoreThink holds it while CoreTaskThink and the task hooks may take it again.
  std::recursive_mutex lock;  // lives for the process
  std::vector<CoreTask*>* tasks = nullptr;
};

CoreManager& Core() {
  static CoreManager m;
  return m;
}

// Waits, in steps of 100 ms, while a shutdown is under way.
void CoreWaitShutdown() {
  while (Core().shuttingDown) pl::SleepMs(100);
}

void CoreCancelLocked(CoreTask* t) {
  if (t->running && !t->cancelled) {
    // Marked before the hook runs, so a task's cancel hook is called at most once.
    t->cancelled = 1;
    if (t->cancel) t->cancel(t->userData);
  }
}

}  // namespace

void CoreStart() {
  CoreManager& c = Core();
  CoreWaitShutdown();
  if (++c.refCount == 1) {
    CoreWaitShutdown();
    std::lock_guard<std::recursive_mutex> g(c.lock);
    // The list can exist already, since CoreExecuteTask creates it on demand.
    if (!c.tasks) {
      c.tasks = new std::vector<CoreTask*>;
      c.tasks->reserve(10);
    }
    HttpStartup();
    c.started = true;
  } else {
    while (!c.started) pl::SleepMs(1);
  }
}

void CoreShutdown() {
  CoreManager& c = Core();
  if (!c.started) return;
  std::lock_guard<std::recursive_mutex> g(c.lock);
  if (--c.refCount <= 0) {
    c.refCount = 0;
    c.shuttingDown = true;
    c.started = false;
    // Cancel hooks must not add or remove tasks, because this loop is walking the list.
    for (CoreTask* t : *c.tasks) CoreCancelLocked(t);
  }
}

int CoreGetStatus() {
  CoreManager& c = Core();
  // Tested first, since started is already false during a shutdown.
  if (c.shuttingDown) return kCoreShuttingDown;
  return c.started ? kCoreRunning : kCoreDown;
}

void CoreThink(uint32_t timeLimitMs) {
  CoreManager& c = Core();
  std::lock_guard<std::recursive_mutex> g(c.lock);
  if (!c.tasks) return;
  const uint32_t begin = pl::TickCount();
  const bool emptyAtStart = c.tasks->empty();
  // Goes backwards because a finished task is erased on the way, which shifts only entries already
  // visited.
  for (size_t i = c.tasks->size(); i-- > 0;) {
    if (i >= c.tasks->size()) continue;  // a callback removed entries
    CoreTask* t = (*c.tasks)[i];
    if (t->autoThink) CoreTaskThink(t);
    // Checked after a task has run, so a short limit still lets one proceed. The unsigned
    // difference survives a counter wrap.
    if (timeLimitMs && pl::TickCount() - begin > timeLimitMs) break;
  }
  if (c.shuttingDown && emptyAtStart) {
    HttpCleanup();
    delete c.tasks;
    c.tasks = nullptr;
    c.shuttingDown = false;
  }
}

CoreTask* CoreNewTask() { return new CoreTask; }

void CoreFreeTask(CoreTask* task) { delete task; }

void CoreTaskCompleted(CoreTask* t, int32_t result) {
  // The exchange lets one result through: a task that timed out does not report again when it
  // ends.
  if (!t->resultPending.exchange(0)) return;
  if (t->completed) t->completed(t->userData, result);
}

int32_t CoreTaskThink(CoreTask* t) {
  if (!t) return kCoreTaskRemoved;
  CoreManager& c = Core();
  int32_t result = 0;
  const bool wasRunning = t->running != 0;
  if (wasRunning) result = t->think ? t->think(t->userData) : 0;
  if (result == kCoreTaskBusy) {
    if (t->cancelled) return kCoreTaskBusy;
    // A timeout reports at once, but the task stays listed until its think hook stops answering
    // busy.
    if (t->timeoutMs && pl::TickCount() - t->startTime > t->timeoutMs) {
      CoreCancelTask(t);
      CoreTaskCompleted(t, kCoreTaskTimedOut);
    }
    return kCoreTaskBusy;
  }
  if (wasRunning) {
    CoreTaskCompleted(t, result);
    t->running = 0;
  }
  // A cleanup answering 0 is retried on the next pass; running is 0 by then, so think and
  // completion are skipped.
  if (t->cleanup && t->cleanup(t->userData) == 0) return kCoreTaskBusy;
  {
    std::lock_guard<std::recursive_mutex> g(c.lock);
    if (c.tasks) c.tasks->erase(std::remove(c.tasks->begin(), c.tasks->end(), t), c.tasks->end());
  }
  delete t;
  return kCoreTaskRemoved;
}

void CoreExecuteTask(CoreTask* t, uint32_t timeoutMs) {
  CoreManager& c = Core();
  t->resultPending = 1;
  t->started = 1;
  t->running = 1;
  t->timeoutMs = timeoutMs;
  t->startTime = pl::TickCount();
  if (t->execute) t->execute(t->userData);
  std::lock_guard<std::recursive_mutex> g(c.lock);
  if (!c.tasks) {
    c.tasks = new std::vector<CoreTask*>;
    c.tasks->reserve(10);
  }
  c.tasks->push_back(t);
}

void CoreCancelTask(CoreTask* t) {
  std::lock_guard<std::recursive_mutex> g(Core().lock);
  CoreCancelLocked(t);
}

int CoreTaskCount() {
  CoreManager& c = Core();
  std::lock_guard<std::recursive_mutex> g(c.lock);
  return c.tasks ? static_cast<int>(c.tasks->size()) : 0;
}

}  // namespace OnlineSvc
