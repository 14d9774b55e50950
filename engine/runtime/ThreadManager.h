// The engine's list of per-frame synchronisation jobs (ThreadSync.h) and the
// control of the update thread "MoveThread" that runs the update side of a
// multi-thread frame (see Engine.cpp for the frame itself).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/runtime/ThreadSync.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/Thread.h"

namespace ORV {

class CThreadManager;

// The update thread and the two auto-reset events through which it and the
// main thread hand over: the main thread signals "start" to begin a pass,
// the update thread signals "done" when the pass has ended.
class ORV_API CEngineMultiThreadControl {
 public:
  using ThreadProcedure = unsigned (*)(void* control);
  // Processor count and affinity mask of the process, and thread creation
  // (both replaceable in tests).
  using ProcessorsInfoFunc = void (*)(unsigned* count, uint64_t* affinityMask);
  using ThreadCreateFunc = pl::Handle* (*)(pl::ThreadProc procedure, void* argument, size_t stackSize,
                                           bool suspended);

  CEngineMultiThreadControl();
  // Stops the thread (see Stop) and closes the handles.
  ~CEngineMultiThreadControl();
  CEngineMultiThreadControl(const CEngineMultiThreadControl&) = delete;
  CEngineMultiThreadControl& operator=(const CEngineMultiThreadControl&) = delete;

  // Starts the update thread running procedure(this). A processor index of
  // 0 or more pins the thread to that processor before it runs, when the
  // process may run there. False when the events or the thread could not be
  // made (the control then knows no thread manager).
  bool Initialize(CThreadManager* manager, ThreadProcedure procedure, int processor, void* updateContext,
                  void* renderContext);
  // Asks the thread to end at its next wake-up, wakes it and waits for it at
  // most timeoutMs milliseconds. True when no thread is left running.
  bool Stop(unsigned timeoutMs = 10000);
  bool IsRunning() const { return m_pThread != nullptr; }

  // The update thread's side.
  void WaitForStart() { m_oStart.WaitForSignal(); }
  void SignalDone() { m_oDone.SetSignaled(); }
  // The main thread's side.
  void SignalStart() { m_oStart.SetSignaled(); }
  void WaitForDone() { m_oDone.WaitForSignal(); }

  // The affinity mask given to the thread, 0 when it was not pinned.
  uint64_t GetAppliedAffinity() const { return m_uAppliedAffinity; }
  unsigned GetThreadId() const { return m_uThreadId; }
  CThreadManager* GetThreadManager() const { return m_pThreadManager.load(); }

  // Whether a thread asked for processor `processor` is pinned there.
  static bool ShouldPin(int processor, unsigned processorCount, uint64_t affinityMask);
  static void SetProcessorsInfoFunc(ProcessorsInfoFunc function);  // null: the real one
  static void SetThreadCreateFunc(ThreadCreateFunc function);      // null: the real one

  // ---- frame state, shared by the two threads
  std::atomic<bool> m_bWaitAtFrameEnd;
  std::atomic<bool> m_bSynchronizedAsSeen;  // by the update thread: repeat the pass while false
  std::atomic<bool> m_bPrevSynchronized;
  std::atomic<bool> m_bSynchronized;
  std::atomic<bool> m_bStopRequest;
  std::atomic<bool> m_bPassStarted;  // a pass was started and its "done" not yet awaited
  // Written by the main thread every frame, read by the update thread's
  // passes (also while it runs freely).
  std::atomic<float> m_fTime;
  std::atomic<float> m_fElapsed;
  // Passes a second at most while the update thread runs freely (0: as
  // fast as they come); the engine sets it from ORV_TEST_FRAME_RATE.
  std::atomic<uint32_t> m_uFreePassCeiling{0};
  void* m_pUpdateContext;
  void* m_pRenderContext;

 private:
  void ResetState();

  CEvent m_oStart;
  CEvent m_oDone;
  std::atomic<CThreadManager*> m_pThreadManager;
  pl::Handle* m_pThread;
  unsigned m_uThreadId;
  uint64_t m_uAppliedAffinity;
};

class ORV_API CThreadManager {
 public:
  CThreadManager();
  // Destroys every job, then stops the update thread.
  ~CThreadManager();
  CThreadManager(const CThreadManager&) = delete;
  CThreadManager& operator=(const CThreadManager&) = delete;

  // Takes ownership of a job allocated through the engine allocator; it joins
  // the active list at the next synchronisation. Any thread.
  void Add(ThreadSync* job);
  // A job still waiting to join is destroyed at once; an active one at the
  // next synchronisation, without being called by it. Any thread.
  void Remove(ThreadSync* job);
  void Sort();

  // The passes over the active jobs, in list order.
  void UpdateST() const;
  void RenderST() const;
  void UpdateMT() const;
  void RenderMT() const;
  // One synchronisation point: joins and drops the pending jobs, swaps the
  // buffer indices, calls every active job and destroys those answering true.
  void SynchronizeMT();
  // The same with both buffer indices 0 and without the swap.
  void SynchronizeST();

  // The buffer pair the next jobs should be built with.
  uint32_t GetFirstBufferIndex() const { return m_uFirstBuffer; }
  uint32_t GetSecondBufferIndex() const { return m_uSecondBuffer; }
  unsigned GetActiveCount() const { return m_active.size(); }
  ThreadSync* GetActive(unsigned index) const { return m_active[index]; }

  // Destroys every job, active or pending (the engine's destruction does this
  // while the modules the jobs may come from are still loaded).
  void DestroyJobs() { Clear(); }

  bool EngineMultiThreadControlInitialize(CEngineMultiThreadControl::ThreadProcedure procedure, int processor,
                                          void* updateContext, void* renderContext);
  CEngineMultiThreadControl& GetEngineMultiThreadControl() { return m_oControl; }

  // Destroys a job and frees its block unless it lies in locked memory.
  static void DestroyJob(ThreadSync* job);

 private:
  void Transfer();
  void Clear();
  bool IsPendingRemoval(ThreadSync* job);
  void Synchronize(bool multiThread);

  CGrowableArray<ThreadSync*> m_active;
  CGrowableArray<ThreadSync*> m_pendingAdd;
  CGrowableArray<ThreadSync*> m_pendingRemove;
  CMutex m_oLock;  // guards the two pending lists
  uint32_t m_uFirstBuffer;
  uint32_t m_uSecondBuffer;
  CEngineMultiThreadControl m_oControl;
};

}  // namespace ORV
