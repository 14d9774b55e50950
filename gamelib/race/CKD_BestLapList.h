// CKD_BestLapList: a time attack's laps: twenty entries (order number, lap
// time, the two splits) and a counter. It keeps the latest twenty laps
// until it is full and afterwards always overwrites its slowest lap.
#pragma once

#include <cstdint>

class CKD_BestLapList {
 public:
  enum { kEntries = 20 };
  struct SEntry {
    int32_t m_iOrder = -1;
    float m_fLapTime = -1.0f;
    float m_afSplits[2] = {-1.0f, -1.0f};
  };

  void Reset();
  // splits may be null (no splits: -1 and -1).
  void Insert(float lapTime, const float* splits);
  const SEntry& Get(int i) const { return m_aEntries[i < 0 || i >= kEntries ? 0 : i]; }
  int32_t GetCounter() const { return m_iCounter; }

 private:
  SEntry m_aEntries[kEntries];
  int32_t m_iCounter = 0;
};
