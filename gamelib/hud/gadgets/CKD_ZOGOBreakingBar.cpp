/*
 * Narrows a bar as the braking value rises: 3 of a maximum of 12 leaves a scale of 0.75. Without a
 * vehicle the value counts as 0, and a maximum of zero or less empties the bar.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOBreakingBar.h"

#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

void CKD_ZOGOBreakingBar::OnFrame(float /*dt*/) {
  if (!m_bShown) {
    if (m_oBar.IsActiveWish()) m_oBar.SetActive(false);
    if (IsActiveWish()) SetActive(false);
    return;
  }
  if (!m_oBar.IsActiveWish()) m_oBar.SetActive(true);
  if (!IsActiveWish()) SetActive(true);
  const float value = m_poVehicle ? m_poVehicle->GetHudState().brakingValue : 0.0f;
  float x = m_fMaximum > 0.0f ? 1.0f - value / m_fMaximum : 0.0f;
  x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  if (x != m_oBar.GetTransform().m[0][0]) m_oBar.SetScale(x, 1.0f);
}
