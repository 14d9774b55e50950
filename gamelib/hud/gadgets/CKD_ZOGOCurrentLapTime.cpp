/*
 * Shows the running lap time, or a held time for four seconds after a checkpoint or the line.
 * OnRaceEvent stores the held time and enters state 2; OnFrame refreshes the lap's validity first,
 * since both the hold and the running time depend on it.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOCurrentLapTime.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

void CKD_ZOGOCurrentLapTime::UpdateLapValid() {
  IKD_HudRace* race = CKD_HudContext::Race();
  // Game mode 2 goes by the vehicle's own timed-lap flag; other modes ask the race, and a missing
  // race or vehicle index makes the lap invalid.
  if (CKD_HudContext::Get().gameMode == 2)
    m_bLapValid = m_poVehicle && m_poVehicle->GetHudState().timedLap;
  else
    m_bLapValid = race && m_iVehicleIndex >= 0 && !race->IsLapInvalid(m_iVehicleIndex);
}

void CKD_ZOGOCurrentLapTime::OnRaceEvent(int32_t code, int32_t data) {
  if (!IsOwn(data) || !m_poTimes) return;
  if (code == kHudSectorPassed) {
    m_fHeld = m_poTimes->m_fCurrentLap;
  } else if (code == kHudLapCompleted) {
    // This is the validity the last shown frame left, so it speaks for the lap just finished.
    if (!m_bLapValid) return;
    m_fHeld = m_poTimes->m_fLastLap;
  } else {
    return;
  }
  m_iState = 2;
  m_fTimer = 4.0f;
}

void CKD_ZOGOCurrentLapTime::OnFrame(float dt) {
  if (!m_bShown || !m_poTimes) return;
  UpdateLapValid();
  if (m_iState == 2) {
    // A lap that turns invalid ends the hold at once, even with time left.
    if (m_bLapValid && m_fTimer > 0.0f) {
      m_fTimer -= dt;
      SetTime(m_fHeld, false);
      return;
    }
    m_iState = 1;
  }
  if (m_bLapValid && m_poTimes->m_fRaceTime > 0.0f)
    SetTime(m_poTimes->m_fCurrentLap, false);
  else
    Clear();
}
