/*
 * Works out the player's gap to the ghost when an event arrives, then lets OnFrame keep the clip
 * active until the timer runs out. State 2 means a gap is on show; in state 0 OnFrame switches the
 * clip off again, even if something else activated it.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOGhostSplitTime.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

void CKD_ZOGOGhostSplitTime::OnRaceEvent(int32_t code, int32_t data) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!IsOwn(data) || !m_poTimes || !race) return;
  float g[3] = {0, 0, 0};
  race->GetGhostGap(g);
  if (code == kHudSectorPassed) {
    const int32_t k = m_poVehicle ? m_poVehicle->GetHudState().lastSectorIndex : -1;
    if (k == 0 || k == 1) {
      // A player's split of 61.2 against the ghost's 61.5 gives -0.3, negative when the player is
      // faster.
      if (g[k] > 0.0f) m_fGap = m_poTimes->m_afSectorLapTimes[k] - g[k];
    }
  } else if (code == kHudLapCompleted) {
    if (g[2] > 0.0f) m_fGap = m_poTimes->m_fLastLap - g[2];
  } else {
    return;
  }
  SetGap(m_fGap);
  m_fTimer = 4.0f;
  m_iState = 2;
}

void CKD_ZOGOGhostSplitTime::OnFrame(float dt) {
  if (m_iState == 2 && m_fTimer > 0.0f) {
    m_fTimer -= dt;
    if (!IsActiveWish()) SetActive(true);
    return;
  }
  if (m_iState == 2) m_iState = 0;
  if (IsActiveWish()) SetActive(false);
}
