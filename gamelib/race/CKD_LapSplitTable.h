// CKD_LapSplitTable: the latest splits of every vehicle outside time
// attacks: three rows (sector 1 split, sector 2 split, lap) of 27 entries,
// each the vehicle, the lap it was set on and the race time then. The HUD's
// gaps read it. A cleared entry is (-1, -1, 999.9).
#pragma once

#include <cstdint>

class CKD_LapSplitTable {
 public:
  enum { kRows = 3, kVehicles = 27 };
  struct SEntry {
    int32_t m_iVehicle = -1;
    int32_t m_iLap = -1;
    float m_fRaceTime = 999.9f;
  };

  void Reset();
  // The vehicle index is limited to 26 and the kind to 2.
  void Set(int32_t vehicle, int32_t lap, int32_t kind, float raceTime);
  const SEntry& Get(int32_t kind, int32_t vehicle) const;

 private:
  SEntry m_aEntries[kRows][kVehicles];
};
