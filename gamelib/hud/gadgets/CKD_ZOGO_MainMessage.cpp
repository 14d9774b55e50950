/*
 * Shows one of two damage texts while bit 0 of the vehicle's status flag is set. OnFrame picks a
 * delay on the first flagged frame, keeps the text hidden while it runs down, then chooses the
 * text again each frame from the damage value.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_MainMessage.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/ZPlacedObj.h"

CKD_ZOGO_MainMessage::CKD_ZOGO_MainMessage() : CVOS_ZOText("TXT_msg") {
  m_aoMessages[0].SetId("OVERPRINT_MESSAGES_1", 0);
  m_aoMessages[1].SetId("OVERPRINT_MESSAGES_1", 1);
  SetTextMode(3);
  SetId("OVERPRINT_MESSAGES_1", 1);
  SetActive(false);
}

void CKD_ZOGO_MainMessage::OnBind() {
  if (CKD_ZPlacedObj* o = GetPlacedObj())
    for (CKD_ZTextEntry& m : m_aoMessages) o->AddPrecachedText(&m);
  CVOS_ZOText::OnBind();
}

void CKD_ZOGO_MainMessage::OnFrame(float dt) {
  if (!m_bEnabled || !m_poVehicle) return;
  const SKD_HudVehicleState& s = m_poVehicle->GetHudState();
  if (!(s.statusFlag & 1)) {
    // Cleared so that the next flagged spell works out its own delay.
    m_bStarted = false;
    if (IsActiveWish()) SetActive(false);
    return;
  }
  if (!m_bStarted) {
    m_bStarted = true;
    IKD_HudRace* race = CKD_HudContext::Race();
    const uint8_t state = race ? race->GetStateByte() : 0;
    // Needs a positive fallValue and a race state other than 2 and 3; -1 skips the wait below.
    // Without a race the state counts as 0.
    m_fDelay = s.fallValue > 0.0f && state != 2 && state != 3 ? 2.5f : -1.0f;
  }
  if (m_fDelay > 0.0f) {
    m_fDelay -= dt;
    if (IsActiveWish()) SetActive(false);
    return;
  }
  // A keyed text marks itself changed only when the key or column moves.
  SetId("OVERPRINT_MESSAGES_1", CKD_HudContext::Get().damageThreshold < s.damageCompared ? 0 : 1);
  if (!IsActiveWish()) SetActive(true);
}
