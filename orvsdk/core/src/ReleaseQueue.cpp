// Deferred releases.
#include "orv/ReleaseQueue.h"

#include "orv/Report.h"

namespace ORV {

ReleaseQueue::ReleaseQueue() { m_oLock.Setup(); }

ReleaseQueue::~ReleaseQueue() {
  ExecuteReleaseObjects();
  m_oLock.Close();
}

void ReleaseQueue::ReleaseUsingObjectInterface(const void* object) {
  if (object) static_cast<const Object*>(object)->Release();
}

void ReleaseQueue::QueueLocked(const void* argument, ReleaseFunc release) {
  if (!argument || !release) return;
  // Without room for the entry the reference is kept rather than dropped on
  // a thread that may not release it: the object leaks but stays valid.
  if (!m_pending.push_back(ReleaseEntry{argument, release}))
    Report("ReleaseQueue: no memory to queue a release of %p\n", argument);
}

void ReleaseQueue::Queue(const void* argument, ReleaseFunc release) {
  CMutexAutoLock guard(m_oLock);
  QueueLocked(argument, release);
}

void ReleaseQueue::ExecuteReleaseObjects() {
  for (;;) {
    m_oLock.Lock();
    m_pending.swap(m_executing);
    m_oLock.Unlock();
    if (m_executing.empty()) return;
    for (unsigned int i = 0; i < m_executing.size(); ++i) {
      const ReleaseEntry entry = m_executing[i];
      entry.release(entry.argument);
    }
    m_executing.clear();
  }
}

bool ReleaseQueue::IsEmpty() const {
  CMutexAutoLock guard(m_oLock);
  return m_pending.empty();
}

void ReleaseQueue::MinimizeCapacity() {
  CMutexAutoLock guard(m_oLock);
  m_pending.MinimizeCapacity();
  m_executing.MinimizeCapacity();
}

}  // namespace ORV
