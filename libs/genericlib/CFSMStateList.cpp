/*
 * Takes a pooled child list with the first child and gives it back on destruction.
 */
#include "libs/genericlib/CFSMStateList.h"

#include "libs/genericlib/GenericReport.h"
#include "libs/genericlib/ModulePools.h"

using namespace GenericLib;

CFSMStateList::~CFSMStateList() {
  if (m_poChildren) FreePooledList(GetStateListPool(), m_poChildren);
  m_poChildren = nullptr;
}

// Sets neither super state nor machine; the AddState overrides do so after a true answer.
bool CFSMStateList::AppendChild(CFSMState* state, const char* context) {
  if (!m_poChildren) m_poChildren = AllocPooledList(GetStateListPool());
  if (!m_poChildren || !m_poChildren->PushBack(state)) {
    Report(context, "Out of memory!");
    return false;
  }
  return true;
}

void CFSMStateList::RemoveChild(CFSMState* state) {
  if (m_poChildren) m_poChildren->Remove(state);
}
