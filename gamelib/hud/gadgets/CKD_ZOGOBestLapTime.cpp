/*
 * Chooses which of the best lap's times to show. OnRaceEvent notes the checkpoint and starts a
 * four-second hold (state 2); OnFrame counts it down with the reference just passed, then returns
 * to state 1, which shows the next one.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOBestLapTime.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"

void CKD_ZOGOBestLapTime::OnRaceEvent(int32_t code, int32_t data) {
  if (!IsOwn(data) || !m_poTimes) return;
  if (code == kHudSectorPassed) {
    m_iCheckpoint = HudEventCheckpoint(data);
    m_fTimer = 4.0f;
    m_iState = 2;
  } else if (code == kHudLapCompleted) {
    m_iCheckpoint = 2;
    m_fTimer = 4.0f;
    m_iState = 2;
    // A snapshot of zero counts as not set and takes the record's best lap.
    if (m_fBestSnapshot > m_poTimes->m_fBestLap || m_fBestSnapshot == 0.0f) {
      m_bNewBest = true;
      m_fBestSnapshot = m_poTimes->m_fBestLap;
    }
  } else if (code == kHudLeftPit) {
    m_iCheckpoint = 1;
    m_fTimer = 4.0f;
    m_iState = 1;
  }
}

void CKD_ZOGOBestLapTime::OnFrame(float dt) {
  if (!m_bShown || !m_poTimes) return;
  const SKD_RaceTimeRecord& r = *m_poTimes;
  if (m_iState == 1) {
    if (r.m_fBestLap >= kNoTime || r.m_afBestLapSplits[0] >= kNoTime || r.m_afBestLapSplits[1] >= kNoTime) {
      Clear();
      return;
    }
    // The next reference: split 1 after checkpoint 0, the whole lap after checkpoint 1, split 0
    // after the line.
    const float shown = m_iCheckpoint == 0 ? r.m_afBestLapSplits[1]
                        : m_iCheckpoint == 1 ? r.m_fBestLap
                                             : r.m_afBestLapSplits[0];
    SetTime(shown, false);
    return;
  }
  if (r.m_fBestLap >= kNoTime || m_fBestSnapshot >= kNoTime) {
    Clear();
    return;
  }
  if (m_fTimer > 0.0f) {
    m_fTimer -= dt;
    if (m_iCheckpoint == 2) {
      // Without an earlier best lap to hold, the next frame goes on to the first split.
      if (m_fDisplayed < kNoTime)
        SetTime(m_fDisplayed, false);
      else
        m_iState = 1;
    } else {
      SetTime(m_iCheckpoint == 0 ? r.m_afBestLapSplits[0] : r.m_afBestLapSplits[1], false);
    }
  } else {
    // Copied only when the hold of checkpoint 0 ends, so at the line m_fDisplayed is still the
    // best from before the lap just finished.
    if (m_iCheckpoint == 0) m_fDisplayed = m_fBestSnapshot;
    m_iState = 1;
  }
}
