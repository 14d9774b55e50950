/*
 * Holds one array that serves two stages: during the race it is a list of candidate events, and
 * Build then rewrites it in place as playback segments. A candidate keeps its event time in both
 * start and end, and Build shifts and widens those values, so it must run once per set of
 * candidates, with Clear before the next race. The capacity limits both stages.
 */
#include "gamelib/vehicles/replay/CKD_HighlightList.h"

#include <algorithm>
#include <cmath>

namespace {

bool HighlightByScore(const CKD_HighlightList::SKD_Item& a, const CKD_HighlightList::SKD_Item& b) {
  if (a.m_iScore != b.m_iScore) return a.m_iScore > b.m_iScore;
  // On equal scores the later event sorts first, so a trim drops the earlier one.
  return a.m_fStart > b.m_fStart;
}

bool HighlightByTime(const CKD_HighlightList::SKD_Item& a, const CKD_HighlightList::SKD_Item& b) {
  return a.m_fStart < b.m_fStart;
}

// Kinds the merges never absorb.
bool HighlightKept(int32_t kind) { return kind >= 7 && kind <= 9; }

}  // namespace

void CKD_HighlightList::SetCapacityForLaps(int32_t laps) {
  // With 10 and 20 items, 14 laps give 110 / -22 = -5, so c is 15; 4 laps truncate to 0 and stay
  // at 10.
  const int32_t n = m_oConfig.m_iNumberOfItems, m = m_oConfig.m_iMaxNumberOfItems;
  int32_t c;
  if (laps <= 3)
    c = n;
  else if (laps >= 25)
    c = m;
  else
    c = n - static_cast<int32_t>(std::trunc(static_cast<float>((m - n) * (laps - 3)) / -22.0f));
  // Room for the start and the finish besides; never more than the array.
  m_iCapacity = c < 0 ? 0 : c > kMaxCapacity ? kMaxCapacity : c;
}

int32_t CKD_HighlightList::RepeatOf(int32_t kind) const {
  // The repeat table is not in kind order: a skid (kind 4) reads entry 2, while wheelies and
  // stoppies share entry 3.
  switch (kind) {
    case KIND_FALL: return m_oConfig.m_aiRepeat[0];
    case KIND_OVERTAKE: return m_oConfig.m_aiRepeat[1];
    case KIND_WHEELIE:
    case KIND_STOPPIE: return m_oConfig.m_aiRepeat[3];
    case KIND_SKID: return m_oConfig.m_aiRepeat[2];
    default: return m_oConfig.m_aiRepeat[4];
  }
}

void CKD_HighlightList::SortByScore(int32_t count) { std::sort(m_aoItems, m_aoItems + count, HighlightByScore); }
void CKD_HighlightList::SortByTime(int32_t count) { std::sort(m_aoItems, m_aoItems + count, HighlightByTime); }

void CKD_HighlightList::Add(int32_t vehicle, int32_t score, float time, int32_t kind) {
  const int32_t rep = RepeatOf(kind);
  const float window = m_oConfig.m_fBeforeEventTime + m_oConfig.m_fAfterEventTime;
  for (int32_t i = 0; i < m_iCount; ++i) {
    SKD_Item& it = m_aoItems[i];
    if (std::fabs(it.m_fStart - time) < window) {
      // The replacement is not sorted in; the next append sorts the whole list before it trims.
      if (score > it.m_iScore) it = SKD_Item{vehicle, score, 0, rep, kind, time, time};
      return;
    }
  }
  if (m_iCapacity <= 0) return;
  // The entry is written before the trim, so the count may pass the capacity by one; the array's
  // three extra places cover this and Build's two additions.
  m_aoItems[m_iCount++] = SKD_Item{vehicle, score, 0, rep, kind, time, time};
  if (m_iCount > 1) SortByScore(m_iCount);
  if (m_iCount > m_iCapacity) m_iCount = m_iCapacity;
}

void CKD_HighlightList::Build(float D, int32_t player, float finishTime, int32_t leader) {
  const float B = m_oConfig.m_fBeforeEventTime, A = m_oConfig.m_fAfterEventTime;
  for (int32_t i = 0; i < m_iCount; ++i) {
    SKD_Item& it = m_aoItems[i];
    // With D 10 and both margins 3, an event at 50 becomes 57 to 63.
    it.m_fStart += D - B;
    // A fall's segment ends with the rider's fall; without its length the
    // usual time after the event.
    it.m_fEnd += D + A;
  }
  const int32_t rep = m_oConfig.m_aiRepeat[4];
  m_aoItems[m_iCount++] = SKD_Item{player, 10000, 0, rep, KIND_START, D - B, D + 2.0f * A};
  const bool finish = finishTime >= 0.0f;
  if (finish) {
    // Kept last through the sort by 500 s, then moved back.
    const float f = D + finishTime;
    m_aoItems[m_iCount++] = SKD_Item{leader, 10000, 0, rep, KIND_FINISH, f + 500.0f - B, f + 500.0f + A};
  }
  SortByTime(m_iCount);
  if (finish) {
    for (int32_t i = m_iCount - 1; i >= 0 && !HighlightKept(m_aoItems[i].m_iKind); --i) {
      if (m_aoItems[i].m_iKind == KIND_FINISH) {
        m_aoItems[i].m_fStart -= 500.0f;
        m_aoItems[i].m_fEnd -= 500.0f;
        break;
      }
    }
  }
  // Overlapping first segments collapse into the start.
  while (m_iCount >= 2 && m_aoItems[1].m_fStart <= m_aoItems[0].m_fEnd && !HighlightKept(m_aoItems[1].m_iKind)) {
    // An absorbed segment does not lengthen the first one; only the start itself takes over the
    // front place.
    if (m_aoItems[1].m_iKind == KIND_START) m_aoItems[0] = m_aoItems[1];
    for (int32_t i = 1; i + 1 < m_iCount; ++i) m_aoItems[i] = m_aoItems[i + 1];
    --m_iCount;
  }
  // At the tail the later segment wins, so a finish replaces an event it overlaps, but not the
  // start.
  if (m_iCount >= 2 && m_aoItems[m_iCount - 2].m_iKind != KIND_START &&
      m_aoItems[m_iCount - 1].m_fStart <= m_aoItems[m_iCount - 2].m_fEnd) {
    m_aoItems[m_iCount - 2] = m_aoItems[m_iCount - 1];
    --m_iCount;
  }
  if (m_iCount > m_iCapacity) {
    SortByScore(m_iCount);
    m_iCount = m_iCapacity;
    SortByTime(m_iCount);
  }
}

void CKD_HighlightList::ResetPlayback() {
  m_iIndex = 0;
  m_iRepeatCounter = 0;
  m_bBlack = true;
  m_bSkip = false;
  m_uStamp = 0;
}
