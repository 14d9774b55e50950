// Threads, locks and events of the engine and the game module, over the
// platform layer. A thread can be pinned to one processor before it first
// runs and is named for debuggers at start; CMultiSyncObject waits on a set
// of events and threads at once.
#pragma once

#include <cstdint>

#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "pl/thread.h"

namespace ORV {

// Thread priorities on the usual scale; 0 leaves the priority as created.
// (The platform may ignore them: Linux does not let ordinary users raise
// priorities.)
enum eThreadPriority : int {
  eThreadPriority_Idle = -15,
  eThreadPriority_Lowest = -2,
  eThreadPriority_BelowNormal = -1,
  eThreadPriority_Normal = 0,
  eThreadPriority_AboveNormal = 1,
  eThreadPriority_Highest = 2,
  eThreadPriority_TimeCritical = 15,
};

// Creation flag: the thread waits for Resume before it runs.
constexpr unsigned kThreadCreateSuspended = 0x00000004u;

// A thread procedure: one argument, a 32-bit exit code.
using ThreadProcedure = unsigned (*)(void* argument);

// A recursive lock. Setup marks it ready (the spin count is a hint the
// platform does not need); locking works from construction on.
class ORV_API CMutex {
 public:
  CMutex();
  ~CMutex();
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  void Setup(unsigned spinCount = 0);
  void Lock();
  void Unlock();
  // True when the lock was taken without waiting.
  bool TryLock();
  void Close();
  bool IsSetup() const { return m_bInitialized; }

 private:
  pl::CriticalSection m_section;
  bool m_bInitialized;
};

// Holds a CMutex for a scope.
class ORV_API CMutexAutoLock {
 public:
  explicit CMutexAutoLock(CMutex& mutex) : m_pMutex(&mutex) { m_pMutex->Lock(); }
  ~CMutexAutoLock() { m_pMutex->Unlock(); }
  CMutexAutoLock(const CMutexAutoLock&) = delete;
  CMutexAutoLock& operator=(const CMutexAutoLock&) = delete;

 private:
  CMutex* m_pMutex;
};

// An unnamed auto-reset event: a wait that succeeds resets it.
class ORV_API CEvent {
 public:
  CEvent() : m_hEvent(nullptr) {}
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  // Creates the event (a held one is closed first); false when that fails.
  bool Initialize(bool initiallySignalled);
  void SetSignaled();
  void SetUnsignaled();
  // Waits without time-out.
  void WaitForSignal();
  // True unless the wait timed out (or there is no event).
  bool WaitForSignal(unsigned milliseconds);
  void Close();
  pl::Handle* GetHandle() const { return m_hEvent; }

 private:
  pl::Handle* m_hEvent;
};

class ORV_API CThread {
 public:
  struct ProcessorsInfo {
    unsigned processorCount;
    uint64_t processAffinityMask;
    uint64_t systemAffinityMask;
    // The processor running the caller.
    static unsigned GetCurrentProcessorNumber();
  };

  CThread() : m_hThread(nullptr), m_uThreadId(0xFFFFFFFFu) {}
  ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;
  CThread(CThread&& other) noexcept;
  CThread& operator=(CThread&& other) noexcept;

  // Starts procedure(argument). argumentSize is not used. A processor index
  // of 0 or more pins the thread to that processor before it runs, when the
  // index is below the processor count and the processor is in the
  // process's affinity mask. name (15 characters kept) names the thread for
  // debuggers. With startSuspended the thread waits for Resume; otherwise
  // it runs at once (also when creationFlags holds kThreadCreateSuspended).
  bool Launch(ThreadProcedure procedure, void* argument, unsigned argumentSize = 0, int processorIndex = -1,
              const char* name = nullptr, unsigned stackSize = 0, int priority = eThreadPriority_Normal,
              bool startSuspended = false, unsigned creationFlags = 0);
  // Lets go of the thread (it runs on); no handle afterwards.
  void Close();
  // Suspending a running thread and forced termination are not available
  // on this platform: both answer false.
  bool Suspend();
  bool Resume();
  bool Terminate(unsigned exitCode);
  // Waits for the thread to end, then lets go of it.
  void WaitForCompletion();
  // False on time-out (the handle is kept); true when the thread ended (the
  // handle is let go) or there is none.
  bool WaitForCompletion(unsigned milliseconds);
  bool IsFinished() const;
  // The exit code; 0xFFFFFFFF while the thread runs or when there is none.
  unsigned GetExitCode() const;
  unsigned GetThreadId() const { return m_uThreadId; }
  pl::Handle* GetHandle() const { return m_hThread; }

  static unsigned GetCurThreadId();
  static unsigned GetCurProcessorIdx();

 private:
  static const ProcessorsInfo& GetProcessorsInfo();

  pl::Handle* m_hThread;
  unsigned m_uThreadId;
};

// Waits on a set of events and threads (at most pl::kMaxWaitObjects).
class ORV_API CMultiSyncObject {
 public:
  CMultiSyncObject();

  void AddEvent(const CEvent& event);
  void AddThread(const CThread& thread);
  // Remove every occurrence, keeping the order of the rest.
  void RemoveEvent(const CEvent& event);
  void RemoveThread(const CThread& thread);
  void Clear();
  unsigned GetCount() const { return m_handles.size(); }

  // Until all are signalled; an empty set returns at once.
  void WaitForAll();
  // True when all were signalled in time (an empty set: true); false on
  // time-out or when the wait failed (more than 64 handles, a missing one).
  bool WaitForAll(unsigned milliseconds);
  // Until one is signalled; writes the wait result (the index of the
  // signalled handle, or the platform's failure code) when index is not
  // null. An empty set returns at once and writes nothing.
  void WaitForAny(unsigned* index);
  // False on time-out (nothing written); true otherwise (empty set: true).
  bool WaitForAny(unsigned milliseconds, unsigned* index);

 private:
  void Remove(pl::Handle* handle);

  CGrowableArray<pl::Handle*> m_handles;
};

}  // namespace ORV
