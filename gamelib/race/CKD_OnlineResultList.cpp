/*
 * Copies an online race's results into a fixed array and hands them out by index, withdrawing
 * itself from the global slot when destroyed.
 */
#include "gamelib/race/CKD_OnlineResultList.h"

CKD_OnlineResultList::~CKD_OnlineResultList() { Uninstall(); }

void CKD_OnlineResultList::Uninstall() {
  // Another list may have been installed since, and that one must stay.
  if (KD_GetOnlineResults() == this) KD_SetOnlineResults(nullptr);
}

int32_t CKD_OnlineResultList::SetResults(const SKD_OnlineResult* results, int32_t count) {
  m_iCount = 0;
  if (!results || count <= 0) return 0;
  m_iCount = count > kMaxResults ? kMaxResults : count;
  for (int32_t i = 0; i < m_iCount; ++i) m_aoResults[i] = results[i];
  return m_iCount;
}

bool CKD_OnlineResultList::GetResult(int32_t index, SKD_OnlineResult* out) const {
  if (!out || index < 0 || index >= m_iCount) return false;
  *out = m_aoResults[index];
  return true;
}
