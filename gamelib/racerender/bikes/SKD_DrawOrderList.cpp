/*
 * Keeps a linked list sorted inside a fixed array, linking nodes by index with -1 as the end.
 * Reset has to come before each rebuild, because Insert just takes the next unused node.
 */
#include "gamelib/racerender/bikes/SKD_DrawOrderList.h"

void SKD_DrawOrderList::Reset(CKD_GraphicsComponent* focus) {
  m_iHead = -1;
  m_iCount = 0;
  m_pFocus = focus;
}

bool SKD_DrawOrderList::Insert(CKD_GraphicsComponent* component, float key) {
  if (m_iCount >= kNodes) return false;
  const int32_t n = m_iCount++;
  const bool focus = component && component == m_pFocus;
  SNode& node = m_aNodes[n];
  // A later key of -1 or more passes this node and lands behind it.
  node.key = focus ? -1.0f : key;
  node.component = component;
  // After the last node whose key is not greater; the focus goes first.
  int32_t after = -1;
  if (!focus)
    for (int32_t i = m_iHead; i != -1 && m_aNodes[i].key <= node.key; i = m_aNodes[i].next) after = i;
  node.previous = after;
  node.next = after == -1 ? m_iHead : m_aNodes[after].next;
  if (node.next != -1) m_aNodes[node.next].previous = n;
  if (after == -1)
    m_iHead = n;
  else
    m_aNodes[after].next = n;
  return true;
}
