/*
 * Manages an object's listeners in a list drawn from a shared pool at the first registration and
 * given back by the destructor. Notification walks a snapshot but checks each entry against the
 * live list before calling it.
 */
#include "libs/genericlib/IObject.h"

#include "libs/genericlib/GenericReport.h"
#include "libs/genericlib/KDNarrowText.h"
#include "libs/genericlib/ModulePools.h"

using namespace GenericLib;

IObject::~IObject() {
  if (m_poListeners) FreePooledList(GetListenerPool(), m_poListeners);
  m_poListeners = nullptr;
}

void IObject::Release() {
  // Finds the start of the most derived object, which can differ from this under multiple
  // inheritance. It must be taken before the destructor runs, while the full dynamic type still
  // exists.
  void* block = dynamic_cast<void*>(this);
  this->~IObject();
  EngineDelete(block);
}

bool IObject::AddListener(IObject* listener) {
  if (!listener) return false;
  if (!m_poListeners) {
    m_poListeners = AllocPooledList(GetListenerPool());
    if (!m_poListeners) {
      Report("IObject", "Out of memory! (no free listener list)");
      return false;
    }
  }
  // A repeated registration succeeds without a second entry, so one removal is enough.
  if (m_poListeners->Find(listener)) return true;
  if (!m_poListeners->PushBack(listener)) {
    Report("IObject", "Out of memory! (no free listener registration)");
    return false;
  }
  return true;
}

void IObject::RemoveListener(IObject* listener) {
  if (m_poListeners) m_poListeners->Remove(listener);
}

void IObject::RemoveAllListeners() {
  if (m_poListeners) m_poListeners->RemoveAll();
}

bool IObject::HasListener(const IObject* listener) const {
  return m_poListeners && m_poListeners->Find(const_cast<IObject*>(listener));
}

void IObject::NotifyListeners(int32_t a, int32_t b) {
  if (!m_poListeners || !m_poListeners->m_uCount) return;
  // A listener may remove itself or others while it is called: walk a copy
  // and skip those that left in the meantime.
  IObject* listeners[kListenerNodes];
  uint32_t count = 0;
  for (ListenerList::Node* n = m_poListeners->m_poFirst; n && count < kListenerNodes; n = n->m_poNext)
    listeners[count++] = n->m_oPayload;
  // Listeners added during the round are not in the copy and wait for the next event. The object
  // itself must survive the calls, because its list is read again before each one.
  for (uint32_t i = 0; i < count; ++i)
    if (m_poListeners && m_poListeners->Find(listeners[i])) listeners[i]->OnEvent(this, a, b);
}

int IObject::ExecuteCommand(const char* command, int parameterCount, CVariant*, void*) {
  if (command && parameterCount == 0 && KDNamesEqual(command, "Release")) {
    Release();
    // The object no longer exists here, so no member may be touched after Release.
    return 1;
  }
  return 0;
}

void IObject::OnEvent(IObject*, int32_t, int32_t) {}
