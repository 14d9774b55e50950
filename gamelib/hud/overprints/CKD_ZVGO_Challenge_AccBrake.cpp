/*
 * Configures the braking and speed-check bars from the current challenge's settings and keeps its
 * count-down choice in force while the page runs.
 */
#include "gamelib/hud/overprints/CKD_ZVGO_Challenge_AccBrake.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"

CKD_ZVGO_Challenge_AccBrake::CKD_ZVGO_Challenge_AccBrake(CKD_ZFlashFile* movie) : CKD_ChallengeOverprint(movie) {
  // This page shows no flag on the rider ahead: its flag binds no clip.
  m_oPreviousRider.CKD_ZCallbackInterface::SetName("");
}

void CKD_ZVGO_Challenge_AccBrake::SetUpOwn() {
  const SKD_HudChallenge& c = CKD_HudContext::Get().challenge;
  m_oBrakingBar.SetVehicle(m_poVehicle, this);
  m_oCheckSpeed.SetUp(m_poVehicle, this, c.checkSpeedMaximum);
  m_oBrakingBar.SetShown(c.showBrakingBar);
  m_oBrakingBar.SetMaximum(c.brakingMaximum);
  m_oCheckSpeed.SetShown(c.showCheckSpeed);
  // Kept in a member because Update needs it again after the set-up.
  m_bCountDown = c.showCountDown;
  m_oCountDown.SetShown(m_bCountDown);
}

void CKD_ZVGO_Challenge_AccBrake::Update(float dt) {
  // Reapplied before the base update, so a change to the count-down's active state since the last
  // update does not last.
  m_oCountDown.SetActive(m_bCountDown);
  CKD_ChallengeOverprint::Update(dt);
}
