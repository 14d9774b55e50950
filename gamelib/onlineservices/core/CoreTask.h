// The online service's core task manager: a process-wide registry of
// asynchronous requests (above all the SOAP calls) with time-outs and
// callbacks. The worker thread steps every registered task through
// CoreThink; a task's callbacks all run on that thread. Starting the core
// also starts the HTTP engine, and its last shutdown stops it.
#pragma once
#include <atomic>
#include <cstdint>

namespace OnlineSvc {

enum CoreTaskResult : int32_t {
  kCoreTaskBusy = 1,
  kCoreTaskTimedOut = 3,
  kCoreTaskRemoved = 4,
};

enum CoreStatus : int { kCoreRunning = 0, kCoreShuttingDown = 1, kCoreDown = 2 };

struct CoreTask {
  uint32_t timeoutMs = 0;  // 0 = none
  uint32_t startTime = 0;
  // Flags read by the core's think and written by cancels from other
  // threads: atomics, besides the core lock.
  std::atomic<int32_t> autoThink{1};
  std::atomic<int32_t> started{0};
  std::atomic<int32_t> running{0};
  std::atomic<int32_t> cancelled{0};
  std::atomic<int32_t> resultPending{0};
  void* userData = nullptr;
  void (*execute)(void* user) = nullptr;
  void (*completed)(void* user, int32_t result) = nullptr;
  void (*cancel)(void* user) = nullptr;
  int32_t (*cleanup)(void* user) = nullptr;  // non-zero: the record may go
  int32_t (*think)(void* user) = nullptr;    // 1 while busy, else the result
};

void CoreStart();
void CoreShutdown();
int CoreGetStatus();
// Steps the registered tasks; stops early past timeLimitMs (0 = none).
void CoreThink(uint32_t timeLimitMs);
// A zeroed record with auto-think 1, owned by the core once executed.
CoreTask* CoreNewTask();
// Frees a record that was never executed.
void CoreFreeTask(CoreTask* task);
void CoreExecuteTask(CoreTask* task, uint32_t timeoutMs);
void CoreCancelTask(CoreTask* task);
// One step of one registered task: 1 kept, 4 removed.
int32_t CoreTaskThink(CoreTask* task);
// Delivers the task's result once.
void CoreTaskCompleted(CoreTask* task, int32_t result);
// How many tasks are registered (for the worker's idle test and tests).
int CoreTaskCount();

}  // namespace OnlineSvc
