/*
 * Polls the vehicle each frame and shows its gear byte less one, or N.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_Gear.h"

#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

CKD_ZOGO_Gear::CKD_ZOGO_Gear() : CVOS_ZOText("TXT_gear") {
  static const char16_t kGearDigits[] = u"0123456789N";
  SetTextMode(1, kGearDigits);
}

void CKD_ZOGO_Gear::OnFrame(float /*dt*/) {
  const int32_t g = m_poVehicle ? m_poVehicle->GetHudState().gear : 0;
  // Byte 2 shows 1 and byte 7 shows 6; with no vehicle the byte counts as 0.
  const int32_t shown = g < 2 ? 0 : g - 1;
  if (shown == m_iShown) return;
  m_iShown = shown;
  if (shown == 0)
    SetString(u"N", false);
  else
    SetNumber(shown, 0, 0);
}
