/*
 * Resets, copies, saves and compares single classification entries. A time of -1 means none, and
 * both comparators place such entries by that rule. They have the signature CDB_Ranking::Sort
 * takes.
 */
#include "gamelib/database/racekinds/CDB_RankingItem.h"

#include "gamelib/database/roster/CDB_PilotMng.h"

void CDB_RankingItem::Reset() {
  m_poPilot = nullptr;
  m_fTotalTime = m_fBestLap = m_fSplit1 = m_fSplit2 = -1.f;
  m_uLaps = 0;
  m_bMark = false;
}

void CDB_RankingItem::Assign(const CDB_RankingItem& o) {
  m_poPilot = o.m_poPilot;
  m_fTotalTime = o.m_fTotalTime;
  m_fBestLap = o.m_fBestLap;
  m_fSplit1 = o.m_fSplit1;
  m_fSplit2 = o.m_fSplit2;
  m_uLaps = o.m_uLaps;
  m_bMark = o.m_bMark;
}

void CDB_RankingItem::SetPilot(const CDB_Pilot* pilot) {
  CDB_PilotMng* riders = CDB_PilotMng::Instance();
  // Looked up by key, so the entry ends up pointing at the list's own record even when a copy of
  // the rider is passed.
  m_poPilot = pilot && riders ? riders->FindById(pilot->m_oKey) : nullptr;
}

float CDB_RankingItem::GetSplit(int32_t kind) const {
  return kind == 1 ? m_fSplit2 : kind == 2 ? m_fBestLap : m_fSplit1;
}

void CDB_RankingItem::Serialize(uint16_t) {
  int32_t key = m_poPilot ? m_poPilot->m_oKey.m_iKey : SDB_Key::kEmpty;
  SerializeGInt32(&key);
  if (IsWriting()) {
    if (key == SDB_Key::kEmpty) {
      m_poPilot = nullptr;
    } else {
      CDB_PilotMng* riders = CDB_PilotMng::Instance();
      CDB_Pilot* found = riders ? riders->FindById(SDB_Key(key)) : nullptr;
      // The rider stays as it was and the times, laps and mark are not read.
      if (!found) {
        FailPass();
        return;
      }
      m_poPilot = found;
    }
  }
  SerializeGReal(&m_fTotalTime);
  SerializeGReal(&m_fBestLap);
  SerializeGReal(&m_fSplit1);
  SerializeGReal(&m_fSplit2);
  SerializeGUInt8(&m_uLaps);
  SerializeGBool(&m_bMark);
}

void SwapRankingItems(CDB_RankingItem* a, CDB_RankingItem* b) {
  CDB_RankingItem t(*a);
  a->Assign(*b);
  b->Assign(t);
}

int CompareBestLap(const CDB_RankingItem* a, const CDB_RankingItem* b) {
  float ta = a->m_fBestLap, tb = b->m_fBestLap;
  if (ta == tb) return 0;
  // 92.4 goes before 93.1, and also before -1 although -1 is the smaller number.
  if (!(tb > -1.f) || (ta > -1.f && tb > ta)) return -1;
  return 1;
}

int CompareRaceResult(const CDB_RankingItem* a, const CDB_RankingItem* b) {
  float ta = a->m_fTotalTime, tb = b->m_fTotalTime;
  bool hasA = ta > -1.f, hasB = tb > -1.f;
  if (a->m_uLaps == b->m_uLaps) {
    if (ta == tb) return 0;
    if (!hasB) return -1;
    if (!hasA) return 1;
    return ta < tb ? -1 : 1;
  }
  // With different laps, a total counts first: 5 laps with a total beat 6 laps without one. If
  // both or neither have a total, more laps win.
  if (hasA || hasB) {
    if (!hasB) return -1;
    if (!hasA) return 1;
  }
  return a->m_uLaps > b->m_uLaps ? -1 : 1;
}
