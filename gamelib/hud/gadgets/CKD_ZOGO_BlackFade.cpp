/*
 * Turns the 0 to 1 crash fade into a level each frame, so 0.5 gives 128, raises it to the forced
 * minimum and drives the image from it.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_BlackFade.h"

#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

void CKD_ZOGO_BlackFade::OnFrame(float /*dt*/) {
  int32_t level = 0;
  if (m_poVehicle) {
    float fade = m_poVehicle->GetHudState().crashFade;
    fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
    level = static_cast<int32_t>(fade * 256.0f);
  }
  if (level < m_iForced) level = m_iForced;
  m_iLevel = level;
  const bool on = level != 0;
  if (on != IsActiveWish()) SetActive(on);
  if (on && GetAlpha() != level) SetAlpha(static_cast<int16_t>(level));
}
