/*
 * Keeps the list of per-frame jobs and starts, pins and stops the update thread. Add and Remove
 * touch just the pending lists, under the lock; Transfer applies them to the active list at the
 * start and end of a synchronisation. The update and render passes walk the active list without
 * the lock, so they must not overlap a synchronisation. The control object holds the thread
 * handle, the two events and the flags both threads share.
 */
#include "engine/runtime/ThreadManager.h"

#include <algorithm>

#include "orv/Memory.h"
#include "pl/thread.h"

namespace ORV {

namespace {

void RealProcessorsInfo(unsigned* count, uint64_t* mask) {
  *count = pl::ProcessorCount();
  *mask = pl::ProcessAffinityMask();
}

// Loaded at each use, so a replacement takes effect at the next Initialize and leaves a thread
// already made as it is.
std::atomic<CEngineMultiThreadControl::ProcessorsInfoFunc> g_processorsInfo{&RealProcessorsInfo};
std::atomic<CEngineMultiThreadControl::ThreadCreateFunc> g_threadCreate{&pl::ThreadCreate};

}  // namespace

// ---------------------------------------------------------------- update-thread control

CEngineMultiThreadControl::CEngineMultiThreadControl()
    : m_pUpdateContext(nullptr),
      m_pRenderContext(nullptr),
      m_pThreadManager(nullptr),
      m_pThread(nullptr),
      m_uThreadId(0xFFFFFFFFu),
      m_uAppliedAffinity(0) {
  ResetState();
}

CEngineMultiThreadControl::~CEngineMultiThreadControl() {
  // Stop comes first because the update thread uses both events.
  Stop();
  m_oStart.Close();
  m_oDone.Close();
}

// Describes two threads in step with no pass under way. The free pass ceiling is not touched, so a
// value set earlier survives a restart.
void CEngineMultiThreadControl::ResetState() {
  m_bWaitAtFrameEnd = false;
  m_bSynchronizedAsSeen = true;
  m_bPrevSynchronized = true;
  m_bSynchronized = true;
  m_bStopRequest = false;
  m_bPassStarted = false;
  m_fTime = 0.0f;
  m_fElapsed = 0.0f;
}

// With 4 processors and mask 13 (binary 1101), processor 2 passes, 1 fails on its clear bit and 4
// fails the count test. The limit of 64 is tested before the shift, which would be undefined for
// larger indices.
bool CEngineMultiThreadControl::ShouldPin(int processor, unsigned processorCount, uint64_t affinityMask) {
  if (processor < 0 || processor >= 64 || static_cast<unsigned>(processor) >= processorCount) return false;
  return (affinityMask & (uint64_t{1} << processor)) != 0;
}

void CEngineMultiThreadControl::SetProcessorsInfoFunc(ProcessorsInfoFunc function) {
  g_processorsInfo = function ? function : &RealProcessorsInfo;
}

void CEngineMultiThreadControl::SetThreadCreateFunc(ThreadCreateFunc function) {
  g_threadCreate = function ? function : &pl::ThreadCreate;
}

bool CEngineMultiThreadControl::Initialize(CThreadManager* manager, ThreadProcedure procedure, int processor,
                                           void* updateContext, void* renderContext) {
  if (m_pThread) Stop();
  // Also clears the stop request that Stop leaves set, so a restarted thread does not begin with
  // it.
  ResetState();
  m_pUpdateContext = updateContext;
  m_pRenderContext = renderContext;
  m_uAppliedAffinity = 0;
  if (!m_oStart.Initialize(false) || !m_oDone.Initialize(false)) return false;

  // A negative index means no pinning, so the thread may run at once; otherwise it is held until
  // its affinity is settled.
  const bool suspended = processor >= 0;
  m_pThread = g_threadCreate.load()(procedure, this, 0, suspended);
  if (!m_pThread) return false;
  m_uThreadId = pl::ThreadGetId(m_pThread);

  unsigned count = 0;
  uint64_t mask = 0;
  g_processorsInfo.load()(&count, &mask);
  if (ShouldPin(processor, count, mask)) {
    const uint64_t bit = uint64_t{1} << processor;
    // Processor 3 gives mask 8. A refused pin is no error: the thread still runs and the applied
    // mask stays 0.
    if (pl::ThreadSetAffinity(m_pThread, bit)) m_uAppliedAffinity = bit;
  }
  pl::ThreadSetName(m_pThread, "MoveThread");
  // Known only once the thread exists: the frame logic treats a control
  // without a manager as "no update thread".
  m_pThreadManager = manager;
  // Depends on the index alone, so a thread that ShouldPin turned down is resumed too.
  if (suspended) pl::ThreadResume(m_pThread);
  return true;
}

bool CEngineMultiThreadControl::Stop(unsigned timeoutMs) {
  if (!m_pThread) return true;
  // Must be set before the start signal, or the thread could wake, see no request and begin
  // another pass.
  m_bStopRequest = true;
  // A free-running thread leaves its loop after the pass it is in.
  m_bSynchronizedAsSeen = true;
  // Wake the thread at once instead of letting the wait run out.
  m_oStart.SetSignaled();
  const bool ended = pl::WaitForSingle(m_pThread, timeoutMs) != pl::kWaitTimeout;
  pl::CloseHandle(m_pThread);
  m_pThread = nullptr;
  m_uThreadId = 0xFFFFFFFFu;
  m_pThreadManager = nullptr;
  return ended;
}

// ---------------------------------------------------------------- thread manager

CThreadManager::CThreadManager() : m_uFirstBuffer(0), m_uSecondBuffer(1) { m_oLock.Setup(); }

CThreadManager::~CThreadManager() {
  // The update thread may be running jobs' update passes: stop it before
  // the jobs go.
  m_oControl.Stop();
  Clear();
}

void CThreadManager::DestroyJob(ThreadSync* job) { GMemDelete(gmem, job); }

void CThreadManager::Add(ThreadSync* job) {
  if (!job) return;
  CMutexAutoLock lock(m_oLock);
  m_pendingAdd.push_back(job);
}

// An active job is just queued, since a pass may be using it at this moment.
void CThreadManager::Remove(ThreadSync* job) {
  if (!job) return;
  CMutexAutoLock lock(m_oLock);
  for (unsigned i = 0; i < m_pendingAdd.size(); ++i) {
    if (m_pendingAdd[i] == job) {
      m_pendingAdd.erase(m_pendingAdd.begin() + i);
      DestroyJob(job);
      return;
    }
  }
  m_pendingRemove.push_back(job);
}

// The stable sort keeps jobs of equal priority in the order they joined: priorities 5, 1, 5 become
// 1, 5, 5 with the two fives unswapped.
void CThreadManager::Sort() {
  std::stable_sort(m_active.begin(), m_active.end(),
                   [](const ThreadSync* a, const ThreadSync* b) { return a->m_iPriority < b->m_iPriority; });
}

void CThreadManager::UpdateST() const {
  for (unsigned i = 0; i < m_active.size(); ++i) m_active[i]->UpdateST();
}
void CThreadManager::RenderST() const {
  for (unsigned i = 0; i < m_active.size(); ++i) m_active[i]->RenderST();
}
void CThreadManager::UpdateMT() const {
  for (unsigned i = 0; i < m_active.size(); ++i) m_active[i]->UpdateMT();
}
void CThreadManager::RenderMT() const {
  for (unsigned i = 0; i < m_active.size(); ++i) m_active[i]->RenderMT();
}

// The pending lists are taken under the lock, since Add and Remove may run
// on any thread; the jobs are joined and destroyed outside it, so that a
// job's destructor may itself add or remove jobs.
void CThreadManager::Transfer() {
  CGrowableArray<ThreadSync*> removals;
  CGrowableArray<ThreadSync*> additions;
  {
    CMutexAutoLock lock(m_oLock);
    removals.swap(m_pendingRemove);
    additions.swap(m_pendingAdd);
  }
  // Jobs are matched by pointer. One queued twice is destroyed once, because the second search
  // finds nothing, and a job that is not active is passed over.
  for (unsigned r = 0; r < removals.size(); ++r) {
    ThreadSync* job = removals[r];
    for (unsigned i = 0; i < m_active.size(); ++i) {
      if (m_active[i] == job) {
        m_active.erase(m_active.begin() + i);
        DestroyJob(job);
        break;
      }
    }
  }
  // Removal keeps the order, so sorting is needed only when jobs have joined.
  if (!additions.empty()) {
    for (unsigned i = 0; i < additions.size(); ++i) m_active.push_back(additions[i]);
    Sort();
  }
}

bool CThreadManager::IsPendingRemoval(ThreadSync* job) {
  CMutexAutoLock lock(m_oLock);
  for (unsigned i = 0; i < m_pendingRemove.size(); ++i)
    if (m_pendingRemove[i] == job) return true;
  return false;
}

// The first Transfer lets newly added jobs take part in this synchronisation; the second destroys
// those that finished in it.
void CThreadManager::Synchronize(bool multiThread) {
  Transfer();
  // From the initial pair (0, 1) the first multi-thread call gives (1, 0), the next (0, 1).
  // Single-thread calls leave the manager's own pair alone.
  if (multiThread) std::swap(m_uFirstBuffer, m_uSecondBuffer);
  for (unsigned i = 0; i < m_active.size(); ++i) {
    ThreadSync* job = m_active[i];
    // An earlier job in this loop may have removed this one, which stays listed until the last
    // Transfer but must not be called.
    if (IsPendingRemoval(job)) continue;
    job->m_uFirstBuffer = multiThread ? m_uFirstBuffer : 0;
    job->m_uSecondBuffer = multiThread ? m_uSecondBuffer : 0;
    const bool finished = multiThread ? job->SynchronizeMT() : job->SynchronizeST();
    // Queued rather than erased, so the index loop does not skip the following job.
    if (finished) {
      CMutexAutoLock lock(m_oLock);
      m_pendingRemove.push_back(job);
    }
  }
  Transfer();
}

void CThreadManager::SynchronizeMT() { Synchronize(true); }
void CThreadManager::SynchronizeST() { Synchronize(false); }

void CThreadManager::Clear() {
  CMutexAutoLock lock(m_oLock);
  Transfer();
  CGrowableArray<ThreadSync*> jobs;
  // Detached first, so a job's destructor that reads the active list finds it empty instead of
  // meeting destroyed jobs.
  jobs.swap(m_active);
  for (unsigned i = 0; i < jobs.size(); ++i) DestroyJob(jobs[i]);
  // Jobs added by the destructors above go too.
  while (!m_pendingAdd.empty()) {
    ThreadSync* job = m_pendingAdd.back();
    m_pendingAdd.pop_back();
    DestroyJob(job);
  }
  m_pendingRemove.clear();
}

bool CThreadManager::EngineMultiThreadControlInitialize(CEngineMultiThreadControl::ThreadProcedure procedure,
                                                        int processor, void* updateContext, void* renderContext) {
  return m_oControl.Initialize(this, procedure, processor, updateContext, renderContext);
}

}  // namespace ORV
