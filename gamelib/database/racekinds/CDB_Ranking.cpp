/*
 * Keeps a fixed array of classification entries, allocated once by the constructor and then
 * cleared, copied, sorted and saved in place. The slots below m_uCount are in use, and m_uCount
 * never exceeds m_uCapacity. GetItem and FindPilot return pointers into that array, so a later
 * Sort or CopyFrom changes what they show.
 */
#include "gamelib/database/racekinds/CDB_Ranking.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/DBArray.h"

CDB_Ranking::CDB_Ranking(uint8_t count) {
  m_poItems = DB::NewArray<CDB_RankingItem>(count);
  // A failed allocation leaves both at 0, so the loops over the entries do nothing.
  m_uCapacity = m_uCount = m_poItems ? count : 0;
}

CDB_Ranking::~CDB_Ranking() { DB::DeleteArray(m_poItems); }

void CDB_Ranking::Clear() {
  for (uint8_t i = 0; i < m_uCapacity; ++i) m_poItems[i].Reset();
}

CDB_RankingItem* CDB_Ranking::GetItem(uint32_t index) const {
  uint8_t i = static_cast<uint8_t>(index);
  return i < m_uCount ? &m_poItems[i] : nullptr;
}

CDB_RankingItem* CDB_Ranking::FindPilot(const SDB_Key& key, uint8_t* index) const {
  for (uint8_t i = 0; i < m_uCount; ++i) {
    if (m_poItems[i].m_poPilot && m_poItems[i].m_poPilot->m_oKey == key) {
      if (index) *index = i;
      return &m_poItems[i];
    }
  }
  if (index) *index = 0;
  return nullptr;
}

int32_t CDB_Ranking::GetPosition(const CDB_Pilot* pilot) const {
  if (!pilot) return -1;
  uint8_t index = 0;
  return FindPilot(pilot->m_oKey, &index) ? index : -1;
}

void CDB_Ranking::CopyFrom(const CDB_Ranking& other) {
  if (&other == this) return;
  // With a capacity of 20, a source of 22 is cut to 20, and a source of 18 lowers the count to 18.
  m_uCount = other.m_uCount < m_uCapacity ? other.m_uCount : m_uCapacity;
  for (uint8_t i = 0; i < m_uCount; ++i) m_poItems[i].Assign(other.m_poItems[i]);
}

void CDB_Ranking::Sort(Comparator compare, uint32_t n) {
  if (!compare || !m_poItems) return;
  if (n == 0 || n > m_uCount) n = m_uCount;
  // Rankings hold at most a few dozen entries: a stable insertion sort.
  for (uint32_t i = 1; i < n; ++i) {
    CDB_RankingItem moving(m_poItems[i]);
    uint32_t j = i;
    // Only -1 moves an entry forward; a 0 stops it, which keeps equal entries in their order.
    while (j > 0 && compare(&moving, &m_poItems[j - 1]) == -1) {
      m_poItems[j].Assign(m_poItems[j - 1]);
      --j;
    }
    m_poItems[j].Assign(moving);
  }
}

void CDB_Ranking::Serialize(uint16_t id) {
  uint8_t count = m_uCount;
  SerializeGUInt8(&count);
  // Checked before the entries, because a different count would misplace every value after it.
  if (IsWriting() && count != m_uCount) {
    FailPass();
    return;
  }
  for (uint8_t i = 0; i < m_uCount; ++i) SerializeObj(&m_poItems[i], id);
}
