// CKD_TyreTintRecord: how dirty one tyre looks. It follows the terrain
// under the tyre: a tyre that leaves the paved surfaces darkens towards its
// maximum (255 in the wet, 150 in the dry) and cleans up again slowly once
// it is back on tarmac. A short excursion does not count: an unpaved
// surface takes effect after more than 20 contacts in a row.
#pragma once

#include <cstdint>

#include "gamelib/racerender/marks/CKD_LinearInterpolator.h"

class CKD_TyreTintRecord {
 public:
  static constexpr int32_t kNoSurface = -1;
  static constexpr float kDarkenDuration = 6.0f;
  static constexpr float kCleanDuration = 40.0f;

  CKD_TyreTintRecord() { Reset(); }
  void Reset();
  // Terrain indices 0, 3, 4, 7-10 and 13-18 are paved; every other index
  // (none included) is not.
  static bool IsPaved(int32_t terrain);
  // The terrain index of the tyre's contact this frame.
  void Update(int32_t terrain);
  // The tint (0-255) after a step of the interpolator.
  int32_t UpdateLevel(bool wet, float step);

  int32_t GetSurface() const { return m_iSurface; }
  int32_t GetPreviousContact() const { return m_iPreviousContact; }

 private:
  int32_t m_iSurface = kNoSurface;
  int32_t m_iPreviousSurface = kNoSurface;
  int32_t m_iPreviousContact = kNoSurface;
  uint8_t m_uRun = 0;
  CKD_LinearInterpolator m_oLevel;
};
