/*
 * Holds one entry for each kind and vehicle, a later Set overwriting the earlier, with both
 * indices clamped so that access stays inside the table.
 */
#include "gamelib/race/CKD_LapSplitTable.h"

namespace lap_split {

int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

}  // namespace lap_split

void CKD_LapSplitTable::Reset() {
  for (auto& row : m_aEntries)
    for (SEntry& e : row) e = SEntry();
}

void CKD_LapSplitTable::Set(int32_t vehicle, int32_t lap, int32_t kind, float raceTime) {
  const int32_t v = lap_split::Clamp(vehicle, kVehicles - 1);
  SEntry& e = m_aEntries[lap_split::Clamp(kind, kRows - 1)][v];
  // The clamped number is stored, so vehicle -1 is recorded as 0.
  e.m_iVehicle = v;
  e.m_iLap = lap;
  e.m_fRaceTime = raceTime;
}

const CKD_LapSplitTable::SEntry& CKD_LapSplitTable::Get(int32_t kind, int32_t vehicle) const {
  return m_aEntries[lap_split::Clamp(kind, kRows - 1)][lap_split::Clamp(vehicle, kVehicles - 1)];
}
