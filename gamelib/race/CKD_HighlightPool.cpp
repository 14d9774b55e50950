/*
 * Threads a fixed array into two lists by index, one free and one active, each ended by -1, so
 * nothing is allocated. AddFall moves a record from free to active; Unlink moves it back once its
 * window has passed or on Flush.
 */
#include "gamelib/race/CKD_HighlightPool.h"

#include <cmath>

void CKD_HighlightPool::Reset() {
  for (int32_t i = 0; i < kRecords; ++i) {
    m_aoNodes[i] = SKD_Node();
    // Links the free list as 0, 1, 2, 3, -1.
    m_aoNodes[i].m_iNext = static_cast<int8_t>(i + 1 < kRecords ? i + 1 : -1);
  }
  m_iFree = 0;
  m_iActive = -1;
}

// The links run one way, so the caller must supply the node before; a negative one means the head.
void CKD_HighlightPool::Unlink(int8_t node, int8_t previous) {
  if (previous < 0)
    m_iActive = m_aoNodes[node].m_iNext;
  else
    m_aoNodes[previous].m_iNext = m_aoNodes[node].m_iNext;
  m_aoNodes[node].m_iNext = m_iFree;
  m_iFree = node;
}

void CKD_HighlightPool::AddFall(float clock, float d, float L, bool human, int32_t vehicle, int32_t score,
                                int32_t humanBonus, float afterEvent, Hand hand, void* context) {
  int8_t previous = -1;
  for (int8_t n = m_iActive; n >= 0;) {
    SKD_HighlightRecord& r = m_aoNodes[n].m_oRecord;
    // Read before Unlink, which points the node's link into the free list.
    const int8_t next = m_aoNodes[n].m_iNext;
    if (!(r.m_fStart + afterEvent > clock)) {
      // Its window has passed: a candidate now.
      if (hand) hand(context, r);
      Unlink(n, previous);
      n = next;
      continue;
    }
    // Along the lap, the short way round the line.
    float gap = std::fabs(r.m_fDistance - d);
    // On a 4000 m lap, falls at 3995 and 5 lie 3990 apart, over half a lap, so the gap becomes 10
    // and they join.
    if (L > 0.0f && gap > 0.5f * L) gap = L - gap;
    if (gap < kSameSpot) {
      // The start time stays, so joining does not prolong the window.
      ++r.m_iScore;
      if (!r.m_bHuman && human) {
        r.m_iScore += humanBonus;
        r.m_bHuman = true;
        r.m_iVehicle = vehicle;
      }
      return;
    }
    previous = n;
    n = next;
  }
  if (m_iFree < 0) return;  // four spots open already
  const int8_t n = m_iFree;
  m_iFree = m_aoNodes[n].m_iNext;
  m_aoNodes[n].m_oRecord = SKD_HighlightRecord{clock, d, human, vehicle, score};
  m_aoNodes[n].m_iNext = m_iActive;
  m_iActive = n;
}

void CKD_HighlightPool::Flush(Hand hand, void* context) {
  while (m_iActive >= 0) {
    if (hand) hand(context, m_aoNodes[m_iActive].m_oRecord);
    Unlink(m_iActive, -1);
  }
}

int32_t CKD_HighlightPool::GetOpenCount() const {
  int32_t count = 0;
  for (int8_t n = m_iActive; n >= 0 && count <= kRecords; n = m_aoNodes[n].m_iNext) ++count;
  return count;
}

const SKD_HighlightRecord& CKD_HighlightPool::GetOpen(int32_t i) const {
  int8_t n = m_iActive;
  for (int32_t k = 0; k < i && n >= 0; ++k) n = m_aoNodes[n].m_iNext;
  static const SKD_HighlightRecord kNone;
  return n >= 0 ? m_aoNodes[n].m_oRecord : kNone;
}
