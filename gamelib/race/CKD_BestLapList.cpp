/*
 * Fills free slots first, marked by order -1, and once none is left replaces the slowest entry,
 * even when the new lap is slower still.
 */
#include "gamelib/race/CKD_BestLapList.h"

void CKD_BestLapList::Reset() {
  for (SEntry& e : m_aEntries) e = SEntry();
  m_iCounter = 0;
}

void CKD_BestLapList::Insert(float lapTime, const float* splits) {
  // Counted before it is stored, so the first lap after a Reset gets order 1.
  ++m_iCounter;
  int slot = -1;
  for (int i = 0; i < kEntries && slot < 0; ++i)
    if (m_aEntries[i].m_iOrder == -1) slot = i;
  if (slot < 0) {
    // Full: the slowest lap (the first of equals) gives way.
    slot = 0;
    for (int i = 1; i < kEntries; ++i)
      if (m_aEntries[i].m_fLapTime > m_aEntries[slot].m_fLapTime) slot = i;
  }
  SEntry& e = m_aEntries[slot];
  e.m_iOrder = m_iCounter;
  e.m_fLapTime = lapTime;
  e.m_afSplits[0] = splits ? splits[0] : -1.0f;
  e.m_afSplits[1] = splits ? splits[1] : -1.0f;
}
