// CDB_OLRankingItem: a line of an online race's results: the ranking entry
// plus the online player's result record and the racer's flags, which the
// online race kind fills. Only the base entry is saved.
#pragma once

#include <cstdint>

#include "gamelib/database/racekinds/CDB_RankingItem.h"

class CDB_OLRankingItem : public CDB_RankingItem {
 public:
  CDB_OLRankingItem() = default;
  // Valid when it names an online player's result.
  bool IsValid() const override { return m_pPlayerResult != nullptr; }

  const void* m_pPlayerResult = nullptr;
  uint8_t m_uLeft = 0;
  uint8_t m_uState1 = 0;
  uint8_t m_uState2 = 0;
  uint8_t m_uReserved = 0;
};
