/*
 * Shows the player's gap to the pole time at the checkpoint just passed. The event handler
 * computes and activates it, and OnFrame counts it down and disarms it as long as the lap is
 * invalid.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOPoleDifference.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPoleTime.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

namespace {
// Hundredths, rounded away from zero.
int32_t PoleHundredths(float x) { return static_cast<int32_t>((x < 0.0f ? x - 0.005f : x + 0.005f) * 100.0f); }
}  // namespace

CKD_ZOGOPoleDifference::CKD_ZOGOPoleDifference() : CKD_ZOGOSplitTime("MOV_difference") {
  SetActive(false);
  ListenToRace();
}

void CKD_ZOGOPoleDifference::OnRaceEvent(int32_t code, int32_t data) {
  if ((code != kHudLapCompleted && code != kHudSectorPassed) || !IsOwn(data) || !m_poTimes || !m_poVehicle) return;
  int32_t k = m_poVehicle->GetHudState().lastSectorIndex;
  // Any index outside the three checkpoints is treated as the line, where the last lap time is
  // used.
  if (k < 0 || k > 2) k = 2;
  const float pole = KD_HudPoleTime(k, false);
  if (!(pole > 0.0f)) {
    SetActive(false);
    return;
  }
  // This comes after the pole test, so a checkpoint without a pole time does not arm it.
  if (!m_bArmed) {
    m_bArmed = true;
    SetActive(false);
    return;
  }
  const float mine = k == 2 ? m_poTimes->m_fLastLap : m_poTimes->m_afSectorLapTimes[k];
  // Both times are rounded before subtracting, so the gap agrees with the two times in hundredths:
  // 61.234 and 61.500 become 6123 and 6150, which gives -0.27 rather than -0.266.
  SetGap(static_cast<float>(PoleHundredths(mine) - PoleHundredths(pole)) / 100.0f);
  SetActive(true);
  m_fTimer = 4.0f;
}

void CKD_ZOGOPoleDifference::OnFrame(float dt) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (race && race->IsLapInvalid(m_iVehicleIndex)) m_bArmed = false;
  if (!IsActiveWish()) return;
  m_fTimer -= dt;
  if (m_fTimer <= 0.0f) SetActive(false);
}
