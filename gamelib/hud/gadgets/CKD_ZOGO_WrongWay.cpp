/*
 * Polls the vehicle each frame and switches the notice; a missing vehicle or a disabled gadget
 * turns it off.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_WrongWay.h"

#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

void CKD_ZOGO_WrongWay::OnFrame(float /*dt*/) {
  bool on = false;
  if (m_bEnabled && m_poVehicle) {
    const SKD_HudVehicleState& s = m_poVehicle->GetHudState();
    on = s.wrongWayLevel >= 4 && (s.stateBits & 0xE00u) != 0xA00u;
  }
  if (on != IsActiveWish()) SetActive(on);
}
