// Threads, locks, events and multiple waits.
#include "orv/Thread.h"

#include <utility>

namespace ORV {

// ---------------------------------------------------------------- CMutex

CMutex::CMutex() : m_bInitialized(false) {}

CMutex::~CMutex() {}

// Only the flag changes here. Lock(), TryLock() and Unlock() go straight to m_section without
// consulting it.
void CMutex::Setup(unsigned) { m_bInitialized = true; }

void CMutex::Lock() { m_section.Enter(); }

void CMutex::Unlock() { m_section.Leave(); }

bool CMutex::TryLock() { return m_section.TryEnter(); }

void CMutex::Close() { m_bInitialized = false; }

// ---------------------------------------------------------------- CEvent

CEvent::~CEvent() { Close(); }

bool CEvent::Initialize(bool initiallySignalled) {
  // An event from an earlier call is closed first, so initializing again does not leak its handle.
  Close();
  m_hEvent = pl::EventCreate(false, initiallySignalled);
  return m_hEvent != nullptr;
}

void CEvent::SetSignaled() { pl::EventSet(m_hEvent); }

void CEvent::SetUnsignaled() { pl::EventReset(m_hEvent); }

void CEvent::WaitForSignal() {
  // Without an event there is nothing that could signal, so the call returns at once instead of
  // blocking.
  if (m_hEvent) pl::WaitForSingle(m_hEvent, pl::kInfinite);
}

bool CEvent::WaitForSignal(unsigned milliseconds) {
  if (!m_hEvent) return true;
  // Any result other than a timeout counts as signalled, and so does a missing event above.
  return pl::WaitForSingle(m_hEvent, milliseconds) != pl::kWaitTimeout;
}

void CEvent::Close() {
  if (m_hEvent) pl::CloseHandle(m_hEvent);
  // Clearing the handle makes Close() repeatable, which matters because both Initialize() and the
  // destructor call it.
  m_hEvent = nullptr;
}

// ---------------------------------------------------------------- CThread

unsigned CThread::ProcessorsInfo::GetCurrentProcessorNumber() { return pl::CurrentProcessorNumber(); }

const CThread::ProcessorsInfo& CThread::GetProcessorsInfo() {
  // The static local is filled once, on first use, and C++ guarantees that concurrent first
  // callers wait for it.
  static const ProcessorsInfo info = [] {
    ProcessorsInfo i;
    i.processorCount = pl::ProcessorCount();
    i.processAffinityMask = pl::ProcessAffinityMask();
    // Four processors give the mask 0xF. A count of 64 or more is handled apart because shifting a
    // 64-bit value by 64 is undefined.
    i.systemAffinityMask = i.processorCount >= 64 ? ~uint64_t{0} : (uint64_t{1} << i.processorCount) - 1;
    return i;
  }();
  return info;
}

CThread::~CThread() { Close(); }

// The source is left in the closed state, with a null handle and id 0xFFFFFFFF, so only one object
// closes the handle.
CThread::CThread(CThread&& other) noexcept : m_hThread(other.m_hThread), m_uThreadId(other.m_uThreadId) {
  other.m_hThread = nullptr;
  other.m_uThreadId = 0xFFFFFFFFu;
}

CThread& CThread::operator=(CThread&& other) noexcept {
  if (&other != this) {
    // Close() puts this object in the closed state first, so the swaps hand those values to other.
    // Without the self check, a self-move would close its own thread's handle.
    Close();
    std::swap(m_hThread, other.m_hThread);
    std::swap(m_uThreadId, other.m_uThreadId);
  }
  return *this;
}

bool CThread::Launch(ThreadProcedure procedure, void* argument, unsigned, int processorIndex, const char* name,
                     unsigned stackSize, int priority, bool startSuspended, unsigned creationFlags) {
  Close();
  unsigned flags = creationFlags;
  // A thread bound to a processor is created suspended even if the caller did not ask, so its
  // affinity is set before the procedure starts running.
  if (startSuspended || processorIndex >= 0) flags |= kThreadCreateSuspended;

  pl::Handle* thread = pl::ThreadCreate(procedure, argument, stackSize, (flags & kThreadCreateSuspended) != 0);
  if (!thread) return false;
  m_hThread = thread;
  m_uThreadId = pl::ThreadGetId(thread);

  if (processorIndex >= 0 && processorIndex < 64) {
    const ProcessorsInfo& info = GetProcessorsInfo();
    const uint64_t mask = uint64_t{1} << processorIndex;
    // An index that is out of range or outside the process mask is ignored, and the thread is
    // launched without being pinned.
    if (static_cast<unsigned>(processorIndex) < info.processorCount && (mask & info.processAffinityMask))
      pl::ThreadSetAffinity(thread, mask);
  }
  if (priority != 0) pl::ThreadSetPriority(thread, priority);
  if (name) pl::ThreadSetName(thread, name);
  // startSuspended alone decides whether the thread stays suspended: a suspend flag passed in
  // creationFlags is undone here. With startSuspended set, the caller must call Resume() later.
  if (!startSuspended && (flags & kThreadCreateSuspended)) pl::ThreadResume(thread);
  return true;
}

void CThread::Close() {
  if (m_hThread) pl::CloseHandle(m_hThread);
  m_hThread = nullptr;
  m_uThreadId = 0xFFFFFFFFu;
}

bool CThread::Suspend() { return false; }

bool CThread::Resume() { return m_hThread && pl::ThreadResume(m_hThread); }

bool CThread::Terminate(unsigned) { return false; }

void CThread::WaitForCompletion() {
  if (!m_hThread) return;
  pl::WaitForSingle(m_hThread, pl::kInfinite);
  // The handle is released after the wait, so GetExitCode() then returns 0xFFFFFFFF. Poll with
  // IsFinished() instead when the exit code is needed.
  Close();
}

bool CThread::WaitForCompletion(unsigned milliseconds) {
  if (!m_hThread) return true;
  // On a timeout the handle is kept, so the caller can wait again.
  if (pl::WaitForSingle(m_hThread, milliseconds) == pl::kWaitTimeout) return false;
  Close();
  return true;
}

bool CThread::IsFinished() const {
  // A zero timeout makes this a poll that does not block. An object with no thread counts as
  // finished.
  return !m_hThread || pl::WaitForSingle(m_hThread, 0) == pl::kWaitObject0;
}

unsigned CThread::GetExitCode() const {
  uint32_t code = 0;
  // The same 0xFFFFFFFF stands for no thread and for a failed query, and a thread that exits with
  // that value looks no different.
  if (!m_hThread || !pl::ThreadGetExitCode(m_hThread, &code)) return 0xFFFFFFFFu;
  return code;
}

unsigned CThread::GetCurThreadId() { return pl::CurrentThreadId(); }

unsigned CThread::GetCurProcessorIdx() { return ProcessorsInfo::GetCurrentProcessorNumber(); }

// ---------------------------------------------------------------- CMultiSyncObject

CMultiSyncObject::CMultiSyncObject() { m_handles.reserve(4); }

// Only the handle is stored, so the event must stay open while it is listed. Initializing it again
// creates a new handle that has to be added anew, and it must be removed before it is closed,
// since removal looks for its current handle.
void CMultiSyncObject::AddEvent(const CEvent& event) { m_handles.push_back(event.GetHandle()); }

void CMultiSyncObject::AddThread(const CThread& thread) { m_handles.push_back(thread.GetHandle()); }

void CMultiSyncObject::Remove(pl::Handle* handle) {
  // Compacts the list in place, keeping the order and dropping every duplicate of the handle:
  // removing A from A, B, A, C leaves B, C.
  unsigned kept = 0;
  for (unsigned i = 0; i < m_handles.size(); ++i)
    if (m_handles[i] != handle) m_handles[kept++] = m_handles[i];
  m_handles.resize(kept);
}

void CMultiSyncObject::RemoveEvent(const CEvent& event) { Remove(event.GetHandle()); }

void CMultiSyncObject::RemoveThread(const CThread& thread) { Remove(thread.GetHandle()); }

void CMultiSyncObject::Clear() { m_handles.clear(); }

void CMultiSyncObject::WaitForAll() {
  if (m_handles.empty()) return;
  pl::WaitForMultiple(m_handles.data(), m_handles.size(), true, pl::kInfinite);
}

bool CMultiSyncObject::WaitForAll(unsigned milliseconds) {
  if (m_handles.empty()) return true;
  const uint32_t result = pl::WaitForMultiple(m_handles.data(), m_handles.size(), true, milliseconds);
  // Success is a result below kWaitObject0 plus the number of handles; anything at or above that
  // returns false.
  return result < pl::kWaitObject0 + m_handles.size();
}

void CMultiSyncObject::WaitForAny(unsigned* index) {
  if (m_handles.empty()) return;
  const uint32_t result = pl::WaitForMultiple(m_handles.data(), m_handles.size(), false, pl::kInfinite);
  if (index) *index = result;
}

bool CMultiSyncObject::WaitForAny(unsigned milliseconds, unsigned* index) {
  // An empty list returns true without writing index, and a timeout leaves it alone too, so
  // callers should give it a value beforehand.
  if (m_handles.empty()) return true;
  const uint32_t result = pl::WaitForMultiple(m_handles.data(), m_handles.size(), false, milliseconds);
  if (result == pl::kWaitTimeout) return false;
  if (index) *index = result;
  return true;
}

}  // namespace ORV
