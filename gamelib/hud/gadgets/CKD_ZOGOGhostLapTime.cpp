/*
 * Shows the ghost time that matters at the player's present point of the lap. Race events record
 * the last checkpoint and start a four-second hold; OnFrame reads the ghost's three times anew and
 * picks one, and Show() empties the clip for a time that is not positive.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOGhostLapTime.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"

void CKD_ZOGOGhostLapTime::SetVehicle(const IKD_HudVehicle* vehicle) {
  CKD_ZOGOTime::SetVehicle(vehicle);
  m_poTimes = nullptr;  // the record is read through the race when needed
  ListenToRace();
}

void CKD_ZOGOGhostLapTime::Show(float value) {
  if (value > 0.0f)
    SetTime(value, false);
  else
    Clear();
}

void CKD_ZOGOGhostLapTime::OnBind() {
  CKD_ZOGOTime::OnBind();
  float g[3] = {0, 0, 0};
  if (IKD_HudRace* race = CKD_HudContext::Race()) race->GetGhostGap(g);
  Show(g[0]);
}

void CKD_ZOGOGhostLapTime::OnRaceEvent(int32_t code, int32_t data) {
  if (code == kHudLapCompleted || code == kHudLeftPit) {
    m_iCheckpoint = 2;
    m_fTimer = 4.0f;
  } else if (code == kHudSectorPassed && IsOwn(data)) {
    m_iCheckpoint = HudEventCheckpoint(data);
    m_fTimer = 4.0f;
  }
}

void CKD_ZOGOGhostLapTime::OnFrame(float dt) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!m_bShown || !race) return;
  float g[3] = {0, 0, 0};
  race->GetGhostGap(g);
  // The hold matters at the line: the ghost's full lap g[2] stays for four seconds before g[0],
  // its first split, replaces it. After checkpoint 0 or 1 the choice is the same either way.
  if (m_fTimer > 0.0f) {
    m_fTimer -= dt;
    Show(m_iCheckpoint == 0 ? g[1] : g[2]);
    return;
  }
  if (m_iCheckpoint == 0) {
    Show(g[1]);
  } else if (m_iCheckpoint == 1) {
    Show(g[2]);
  } else {
    const SKD_RaceTimeRecord* own = race->GetTimes(m_iVehicleIndex);
    // With exactly one lap done the ghost's lap time stays up instead of the first split, and a
    // missing one leaves the text as it was.
    if (own && own->m_iLaps == 1) {
      if (g[2] > 0.0f) SetTime(g[2], false);
    } else {
      Show(g[0]);
    }
  }
}
