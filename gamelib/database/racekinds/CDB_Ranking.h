// CDB_Ranking: the classification of one session or race, a fixed number
// of entries (every ranking of the game has DB::TOTAL_COMPETITORS). Saved
// whole with weekends and championships.
#pragma once

#include <cstdint>

#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/database/master/SDB_Key.h"

class CDB_Ranking : public CKD_SaveObj {
 public:
  using Comparator = int (*)(const CDB_RankingItem*, const CDB_RankingItem*);

  explicit CDB_Ranking(uint8_t count);
  ~CDB_Ranking() override;
  CDB_Ranking(const CDB_Ranking&) = delete;
  CDB_Ranking& operator=(const CDB_Ranking&) = delete;

  void Clear();
  uint8_t GetCount() const { return m_uCount; }
  // The index is taken as 8 bits; null when not below the count.
  CDB_RankingItem* GetItem(uint32_t index) const;
  // The first entry of the rider with the key; null (and index 0) for none.
  CDB_RankingItem* FindPilot(const SDB_Key& key, uint8_t* index = nullptr) const;
  // The index of the rider's entry, -1 for none.
  int32_t GetPosition(const CDB_Pilot* pilot) const;
  // The other's count and entries; the capacities must match (a smaller
  // capacity here copies only what fits).
  void CopyFrom(const CDB_Ranking& other);
  // Orders the first n entries (0: all). Stable: an entry moves forward
  // only past entries the comparator puts after it.
  void Sort(Comparator compare, uint32_t n = 0);
  // The count, then every entry; a stored count that differs fails.
  void Serialize(uint16_t id) override;

 private:
  CDB_RankingItem* m_poItems = nullptr;
  uint8_t m_uCount = 0;
  uint8_t m_uCapacity = 0;
};
