/*
 * Filters a tyre's contacts into a settled surface, then turns that surface's changes between
 * paved and unpaved into runs of the interpolator; UpdateLevel reads what Update left.
 */
#include "gamelib/racerender/marks/CKD_TyreTintRecord.h"

void CKD_TyreTintRecord::Reset() {
  m_iSurface = m_iPreviousSurface = m_iPreviousContact = kNoSurface;
  m_uRun = 0;
  m_oLevel = CKD_LinearInterpolator();
}

bool CKD_TyreTintRecord::IsPaved(int32_t terrain) {
  switch (terrain) {
    case 0: case 3: case 4: case 7: case 8: case 9: case 10:
    case 13: case 14: case 15: case 16: case 17: case 18:
      return true;
    default:
      return false;
  }
}

void CKD_TyreTintRecord::Update(int32_t terrain) {
  if (terrain == m_iPreviousContact) {
    // Held at 255, since the byte would wrap to 0 and fall below the threshold of 20 again.
    if (m_uRun < 255) ++m_uRun;
  } else {
    m_uRun = 0;
  }
  if (m_uRun > 20 || IsPaved(m_iPreviousContact)) m_iSurface = terrain;
  m_iPreviousContact = terrain;
}

int32_t CKD_TyreTintRecord::UpdateLevel(bool wet, float step) {
  const float most = wet ? 255.0f : 150.0f;
  // Back on paved ground, the reversed run starts at the present level: from 150 it reads 112 at
  // elapsed 10 of 40.
  const bool wasPaved = IsPaved(m_iPreviousSurface), isPaved = IsPaved(m_iSurface);
  if (wasPaved && !isPaved)
    m_oLevel.Restart(m_oLevel.GetValue(), most, kDarkenDuration, false);
  else if (!wasPaved && isPaved)
    m_oLevel.Restart(0.0f, m_oLevel.GetValue(), kCleanDuration, true);
  const float level = m_oLevel.Advance(step);
  m_iPreviousSurface = m_iSurface;
  return static_cast<int32_t>(level);
}
