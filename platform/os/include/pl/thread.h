// Threads, locks, events and waits.
//
// Events and threads are both wait handles: a thread handle becomes signalled
// when the thread has finished. Waits take a time-out in milliseconds or
// kInfinite and answer kWaitObject0 + index, kWaitTimeout or kWaitFailed.
#pragma once

#include <pthread.h>
#include <cstddef>
#include <cstdint>

#include "pl/export.h"

namespace pl {

struct Handle;  // an event or a thread

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kWaitObject0 = 0x00000000u;
constexpr uint32_t kWaitAbandoned0 = 0x00000080u;
constexpr uint32_t kWaitTimeout = 0x00000102u;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr uint32_t kMaxWaitObjects = 64;

using ThreadProc = unsigned (*)(void* arg);

// ---- threads
// Creates a thread running proc(arg). A suspended thread does not start
// until ThreadResume. stackSize 0 takes the default.
PL_API Handle* ThreadCreate(ThreadProc proc, void* arg, size_t stackSize, bool suspended);
PL_API bool ThreadResume(Handle* thread);
// Pins the thread to the processors of mask; false when mask is empty or
// names a processor outside the process's mask.
PL_API bool ThreadSetAffinity(Handle* thread, uint64_t mask);
// Names the thread for debuggers; the system keeps the first 15 characters.
PL_API bool ThreadSetName(Handle* thread, const char* name);
PL_API bool ThreadSetNameCurrent(const char* name);
// Priorities follow the usual -15..15 scale; the layer may ignore them.
PL_API bool ThreadSetPriority(Handle* thread, int priority);
// True with the exit code once the thread has finished; false while it runs.
PL_API bool ThreadGetExitCode(Handle* thread, uint32_t* exitCode);
PL_API uint32_t ThreadGetId(Handle* thread);

PL_API uint32_t CurrentThreadId();
PL_API uint32_t CurrentProcessorNumber();
PL_API uint32_t ProcessorCount();
PL_API uint64_t ProcessAffinityMask();
PL_API void SleepMs(uint32_t milliseconds);
PL_API void YieldThread();

// ---- events
PL_API Handle* EventCreate(bool manualReset, bool initiallySignalled);
PL_API bool EventSet(Handle* event);
PL_API bool EventReset(Handle* event);

// ---- handles
// Closes an event, or lets go of a thread (a running thread goes on).
PL_API void CloseHandle(Handle* handle);
PL_API uint32_t WaitForSingle(Handle* handle, uint32_t milliseconds);
// Waits for any (index of the first signalled) or all of up to 64 handles.
PL_API uint32_t WaitForMultiple(Handle* const* handles, uint32_t count, bool waitAll, uint32_t milliseconds);

// ---- recursive lock
class PL_API CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter();
  void Leave();
  bool TryEnter();

 private:
  pthread_mutex_t m_mutex;
};

// Holds a critical section for the life of a scope.
class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
  ~ScopedLock() { m_cs.Leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSection& m_cs;
};

// ---- interlocked operations (sequentially consistent); return the new value
inline int32_t InterlockedIncrement(volatile int32_t* v) { return __atomic_add_fetch(v, 1, __ATOMIC_SEQ_CST); }
inline int32_t InterlockedDecrement(volatile int32_t* v) { return __atomic_sub_fetch(v, 1, __ATOMIC_SEQ_CST); }
inline int32_t InterlockedExchange(volatile int32_t* v, int32_t x) { return __atomic_exchange_n(v, x, __ATOMIC_SEQ_CST); }
inline int32_t InterlockedCompareExchange(volatile int32_t* v, int32_t x, int32_t cmp) {
  __atomic_compare_exchange_n(v, &cmp, x, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return cmp;
}
inline int32_t InterlockedExchangeAdd(volatile int32_t* v, int32_t x) { return __atomic_fetch_add(v, x, __ATOMIC_SEQ_CST); }

}  // namespace pl
