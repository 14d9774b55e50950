/*
 * Feeds one clock from the race's allowance or, without a race, from the lobby timer in game mode
 * 10. With neither source OnFrame deactivates the clip, and only the lobby path activates it
 * again.
 */
#include "gamelib/hud/gadgets/CKD_ZOGORemainingTime.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudOnlineSession.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"

IKD_HudOnlineSession*& IKD_HudOnlineSession::Current() {
  static IKD_HudOnlineSession* session = nullptr;
  return session;
}

CKD_ZOGORemainingTime::CKD_ZOGORemainingTime(const char* name) : CKD_ZFrameInterface(name) {
  const SKD_HudContext& c = CKD_HudContext::Get();
  if (c.gameMode == 11) {
    // The online championship's race shows no clock.
    if (c.raceSession == 10) SetActive(false);
    return;
  }
  SetActive(true);
  if (c.raceSession >= 10 && c.raceSession <= 12) SetVisible(false);
}

void CKD_ZOGORemainingTime::OnFrame(float /*dt*/) {
  float shown;
  if (IKD_HudRace* race = CKD_HudContext::Race()) {
    const float allowance = race->GetTimeAllowance();
    // A negative allowance shows as 0, and an overrun stops at 0.
    shown = allowance < 0.0f ? 0.0f : allowance - race->GetElapsedSessionTime();
    if (shown < 0.0f) shown = 0.0f;
  } else if (CKD_HudContext::Get().gameMode == 10 && IKD_HudOnlineSession::Current()) {
    if (!IsActiveWish()) SetActive(true);
    // Whole division drops the fraction: 12999 shows as 12.
    shown = static_cast<float>(IKD_HudOnlineSession::Current()->GetLobbyTimerDuration() / 1000u);
  } else {
    if (IsActiveWish()) SetActive(false);
    return;
  }
  // m_fShown starts at -1, which no computed value equals, so the first one is written.
  if (shown == m_fShown) return;
  m_fShown = shown;
  m_oTime.SetTime(shown);
}
