/*
 * Manages the two per-sample speed arrays, which are allocated, filled with -1 and released
 * together, and clamps lookups to their range.
 */
#include "gamelib/vehicles/ai/SKD_SpeedTable.h"

#include "orv/Memory.h"

bool SKD_SpeedTable::Allocate(int32_t count) {
  Free();
  if (count <= 0) return true;
  m_pfRace = ORV::GMemNewArray<float>(ORV::gmem, static_cast<size_t>(count), 16, __FILE__, __LINE__, __func__);
  m_pfBase = ORV::GMemNewArray<float>(ORV::gmem, static_cast<size_t>(count), 16, __FILE__, __LINE__, __func__);
  if (!m_pfRace || !m_pfBase) {
    // Releases whichever array did succeed, so a failure leaves the table empty with count 0.
    Free();
    return false;
  }
  for (int32_t i = 0; i < count; ++i) m_pfRace[i] = m_pfBase[i] = -1.0f;
  m_iCount = count;
  return true;
}

void SKD_SpeedTable::Free() {
  ORV::GMemDeleteArray(ORV::gmem, m_pfRace);
  ORV::GMemDeleteArray(ORV::gmem, m_pfBase);
  m_pfRace = m_pfBase = nullptr;
  m_iCount = 0;
  m_bRaceBuilt = m_bBaseBuilt = 0;
}

float SKD_SpeedTable::Get(int32_t i) const {
  const float* t = m_iMode == 0 ? m_pfBase : m_pfRace;
  if (!t || m_iCount <= 0) return 0.0f;
  // With 5 samples, index -2 reads sample 0 and index 9 reads sample 4.
  if (i < 0) i = 0;
  if (i >= m_iCount) i = m_iCount - 1;
  return t[i];
}
