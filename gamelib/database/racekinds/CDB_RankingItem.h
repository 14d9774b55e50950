// CDB_RankingItem: one line of a classification: the rider (always a
// record of the rider list, never owned), the total time, best lap and its
// two splits, the laps completed and a mark the owner may use. A time is
// present only when greater than -1.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveObj.h"

class CDB_Pilot;

class CDB_RankingItem : public CKD_SaveObj {
 public:
  CDB_RankingItem() { Reset(); }
  CDB_RankingItem(const CDB_RankingItem& other) : CKD_SaveObj() { Assign(other); }
  CDB_RankingItem& operator=(const CDB_RankingItem& other) {
    Assign(other);
    return *this;
  }

  // Rider null, every time -1, no laps, no mark.
  void Reset();
  // Rider, times, laps and mark.
  virtual void Assign(const CDB_RankingItem& other);
  virtual bool IsValid() const { return m_poPilot != nullptr; }
  // The record of the rider list with the rider's key (null when the list
  // has no such key or there is no list).
  void SetPilot(const CDB_Pilot* pilot);
  CDB_Pilot* GetPilot() const { return m_poPilot; }
  // Kind 1 the second split, 2 the best lap, anything else the first split.
  float GetSplit(int32_t kind) const;
  bool HasSplit(int32_t kind) const { return GetSplit(kind) > -1.f; }
  bool HasTime() const { return m_fBestLap > -1.f; }
  // The rider's key (empty for none), then the times, laps and mark. A key
  // that is not in the rider list fails the load.
  void Serialize(uint16_t id) override;

  CDB_Pilot* m_poPilot;
  float m_fTotalTime;
  float m_fBestLap;
  float m_fSplit1;
  float m_fSplit2;
  uint8_t m_uLaps;
  bool m_bMark;
};

// Exchanges the contents of two entries.
void SwapRankingItems(CDB_RankingItem* a, CDB_RankingItem* b);
// Best lap first; entries without a time last. -1 a first, 1 b first, 0 equal.
int CompareBestLap(const CDB_RankingItem* a, const CDB_RankingItem* b);
// Riders with a total before those without; then more laps, then the
// smaller total.
int CompareRaceResult(const CDB_RankingItem* a, const CDB_RankingItem* b);
