/*
 * Links elements through the pointers they carry, with each element's m_poList naming the list
 * that holds it. A push relies on that pointer to unlink the element from its old list first, and
 * RemoveElement refuses an element whose pointer names another list.
 */
#include "libs/genericlib/CKD_BiList.h"

#include "libs/genericlib/EngineDelete.h"
#include "libs/genericlib/GenericReport.h"

using namespace GenericLib;

CKD_BiList::~CKD_BiList() { DeleteAll(); }

void CKD_BiList::PushFront(CKD_BiListElement* e) {
  if (!e) return;
  // With A, B, C in this list, pushing C to the front takes the count to 2 and back to 3, giving
  // C, A, B.
  if (e->m_poList) e->m_poList->RemoveElement(e);
  if (!m_poFirst) {
    if (m_poLast) Report("CKD_BiList::PushFront", "m_poLast != NULL with empty list");
    m_poFirst = m_poLast = e;
    e->m_poNext = e->m_poPrev = nullptr;
    m_iCount = 1;
  } else {
    e->m_poPrev = nullptr;
    e->m_poNext = m_poFirst;
    m_poFirst->m_poPrev = e;
    m_poFirst = e;
    ++m_iCount;
  }
  e->m_poList = this;
}

void CKD_BiList::PushBack(CKD_BiListElement* e) {
  if (!e) return;
  if (e->m_poList) e->m_poList->RemoveElement(e);
  if (!m_poFirst) {
    if (m_poLast) Report("CKD_BiList::PushBack", "m_poLast != NULL with empty list");
    m_poFirst = m_poLast = e;
    e->m_poNext = e->m_poPrev = nullptr;
    m_iCount = 1;
  } else {
    e->m_poNext = nullptr;
    e->m_poPrev = m_poLast;
    m_poLast->m_poNext = e;
    m_poLast = e;
    ++m_iCount;
  }
  e->m_poList = this;
}

bool CKD_BiList::RemoveElement(CKD_BiListElement* e) {
  if (!e) {
    Report("CKD_BiList::RemoveElement", "i_poElement == NULL: remove what?!");
    return false;
  }
  if (e->m_poList != this) {
    Report("CKD_BiList::UnlinkElement", "i_poElement non appartiene alla lista!?");
    return false;
  }
  // No neighbour on a side means e was that end of the list, so the end pointer moves instead.
  if (e->m_poPrev)
    e->m_poPrev->m_poNext = e->m_poNext;
  else
    m_poFirst = e->m_poNext;
  if (e->m_poNext)
    e->m_poNext->m_poPrev = e->m_poPrev;
  else
    m_poLast = e->m_poPrev;
  --m_iCount;
  e->m_poNext = e->m_poPrev = nullptr;
  e->m_poList = nullptr;
  return true;
}

void CKD_BiList::MoveToFront(CKD_BiListElement* e) {
  // A push alone would also pull the element out of another list; RemoveElement refuses that.
  if (RemoveElement(e)) PushFront(e);
}

void CKD_BiList::MoveToBack(CKD_BiListElement* e) {
  if (RemoveElement(e)) PushBack(e);
}

void CKD_BiList::DeleteAll() {
  CKD_BiListElement* e = m_poFirst;
  m_poFirst = m_poLast = nullptr;
  m_iCount = 0;
  while (e) {
    // The links live inside the element, so next is read before the element is destroyed.
    CKD_BiListElement* next = e->m_poNext;
    e->m_poList = nullptr;
    EngineDestroy(e);
    e = next;
  }
}
