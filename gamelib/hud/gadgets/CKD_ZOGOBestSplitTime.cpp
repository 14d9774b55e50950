/*
 * Shows the player's gap to his best lap for four seconds after a checkpoint or the line.
 * OnRaceEvent records where he is and enters state 2; OnFrame works out the gap while the timer
 * runs, then hides the gadget and returns to state 1.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOBestSplitTime.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"

namespace {
// Cuts toward zero to hundredths, so 83.459 becomes 83.45 and a gap is the difference of the cut
// times.
float HudTruncHundredths(float x) { return static_cast<float>(static_cast<int32_t>(x * 100.0f)) / 100.0f; }
}  // namespace

bool CKD_ZOGOBestSplitTime::Unavailable() const {
  return !m_poTimes || m_poTimes->m_fBestLap >= kNoTime || m_fBestSnapshot >= kNoTime;
}

void CKD_ZOGOBestSplitTime::OnRaceEvent(int32_t code, int32_t data) {
  if (!IsOwn(data) || !m_poTimes) return;
  if (code == kHudSectorPassed) {
    m_iCheckpoint = HudEventCheckpoint(data);
  } else if (code == kHudLapCompleted) {
    m_iCheckpoint = 2;
    m_bNewBest = false;
    if (m_fBestSnapshot > m_poTimes->m_fBestLap) {
      m_bNewBest = true;
      m_fBestSnapshot = m_poTimes->m_fBestLap;
    }
  } else {
    return;
  }
  m_fTimer = 4.0f;
  m_iState = 2;
}

void CKD_ZOGOBestSplitTime::OnFrame(float dt) {
  if (m_iState == 1 || Unavailable()) {
    if (IsActiveWish()) SetActive(false);
    return;
  }
  if (m_fTimer <= 0.0f) {
    SetActive(false);
    // The reference is renewed only after checkpoint 0, so a new best set at the line is compared
    // with the old best, not with itself.
    if (m_iCheckpoint == 0) m_fDisplayed = m_fBestSnapshot;
    m_iState = 1;
    return;
  }
  m_fTimer -= dt;
  const SKD_RaceTimeRecord& r = *m_poTimes;
  float gap;
  if (m_iCheckpoint == 0) {
    gap = HudTruncHundredths(r.m_afSectorLapTimes[0]) - HudTruncHundredths(r.m_afBestLapSplits[0]);
  } else if (m_iCheckpoint == 1) {
    gap = r.m_afSectorLapTimes[1] - r.m_afBestLapSplits[1];
  } else {
    if (m_fDisplayed >= kNoTime) {
      m_iState = 1;
      return;
    }
    // If the best lap is now under the old reference, the lap just driven set it; otherwise the
    // last lap counts. An old best of 90.5 and a new one of 90.25 give -0.25.
    const float mine = m_fDisplayed > r.m_fBestLap ? r.m_fBestLap : r.m_fLastLap;
    gap = HudTruncHundredths(mine) - HudTruncHundredths(m_fDisplayed);
  }
  SetGap(gap);
  if (!IsActiveWish()) SetActive(true);
}

void CKD_ZOGOBestSplitTime::SetShownByOption(bool on) {
  if (Unavailable() || m_iState == 1)
    SetActive(false);
  else
    SetActive(on);
}
