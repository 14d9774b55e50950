/*
 * Passes movie events to the flow machine at once on the constructing thread; events from other
 * threads wait under a mutex until PostDeferred hands them on in order.
 */
#include "gamelib/shell/flow/CKD_AppTransitionBehaviour.h"

#include "libs/genericlib/CFSMMachine.h"
#include "pl/thread.h"

CKD_AppTransitionBehaviour::CKD_AppTransitionBehaviour(CFSMMachine* machine)
    : CKD_ZFSMTransitionBehaviour(machine), m_poFlow(machine), m_uApplicationThread(pl::CurrentThreadId()) {}

bool CKD_AppTransitionBehaviour::DoTransition(const char* event) {
  if (!m_poFlow || !event) return false;
  if (pl::CurrentThreadId() == m_uApplicationThread) return CKD_ZFSMTransitionBehaviour::DoTransition(event);
  std::lock_guard<std::mutex> hold(m_oLock);
  m_oDeferred.emplace_back(event);
  return true;
}

void CKD_AppTransitionBehaviour::PostDeferred() {
  std::vector<std::string> events;
  {
    std::lock_guard<std::mutex> hold(m_oLock);
    // The swap empties the queue under the lock, and the posting happens after it is released, so
    // a transition may call GetDeferredCount without deadlock.
    events.swap(m_oDeferred);
  }
  for (const std::string& e : events) CKD_ZFSMTransitionBehaviour::DoTransition(e.c_str());
}

size_t CKD_AppTransitionBehaviour::GetDeferredCount() {
  std::lock_guard<std::mutex> hold(m_oLock);
  return m_oDeferred.size();
}
