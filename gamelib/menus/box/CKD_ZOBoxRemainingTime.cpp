/*
 * Polls the box flow each frame for the session time and switches its own clip on or off to match,
 * unless the constructor ruled the clock out for the mode.
 */
#include "gamelib/menus/box/CKD_ZOBoxRemainingTime.h"

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/box/BoxSession.h"
#include "gamelib/menus/box/IKD_BoxFlow.h"

CKD_ZOBoxRemainingTime::CKD_ZOBoxRemainingTime(const char* name) : CKD_ZFrameInterface(name) {
  const int32_t mode = KD_BoxGameMode();
  const int32_t session = KD_BoxRaceSession();
  if (mode == DB::QUICKRACE || mode == DB::TIMEATTACK || mode == DB::INSTANTRACE ||
      (mode == DB::ONLINE_CHAMPIONSHIP && session == DB::RACE_1)) {
    m_bOff = true;
    SetActive(false);
    return;
  }
  SetActive(true);
  if (session >= DB::RACE_1 && session <= DB::SESSION_END) SetVisible(false);
}

void CKD_ZOBoxRemainingTime::OnFrame(float /*dt*/) {
  if (m_bOff) return;
  IKD_BoxFlow* flow = IKD_BoxFlow::Instance();
  const float left = flow ? flow->GetRemainingSessionTime() : -1.0f;
  if (left < 0.0f) {
    if (IsActiveWish()) SetActive(false);
    return;
  }
  if (!IsActiveWish()) SetActive(true);
  // Skips rewriting an unchanged time. The first valid time always gets through, since m_fShown
  // starts at -1 and left is not negative here.
  if (left == m_fShown) return;
  m_fShown = left;
  m_oTime.SetTime(left);
}
