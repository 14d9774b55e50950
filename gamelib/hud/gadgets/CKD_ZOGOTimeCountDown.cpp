/*
 * Switches between two timers by the sign and size of the value, keeping only one active.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOTimeCountDown.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"

void CKD_ZOGOTimeCountDown::OnFrame(float /*dt*/) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!m_bShown || !race) return;
  const float value = race->IsFinished() ? race->GetChallengeTimeLimit() : race->GetSessionTimeValue();
  // At -1.0 the normal timer stays; -1.5 goes to the red one and reads 1.50 without a sign.
  const bool red = value < -1.0f;
  CKD_ZOGOTime& on = red ? m_oRed : m_oTimer;
  CKD_ZOGOTime& off = red ? m_oTimer : m_oRed;
  if (!on.IsActiveWish()) on.SetActive(true);
  if (off.IsActiveWish()) off.SetActive(false);
  on.SetTime(value, false);
}
