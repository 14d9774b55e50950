/*
 * Works out one flag each frame from the vehicle's human bit and the race's camera kind, and
 * touches the active state only when that flag changes.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_Autodrive.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

void CKD_ZOGO_Autodrive::OnFrame(float /*dt*/) {
  if (!m_bEnabled || !m_poVehicle) return;
  IKD_HudRace* race = CKD_HudContext::Race();
  const bool human = (m_poVehicle->GetHudState().physicsFlags & 0x1u) != 0;
  const bool tv = race && race->GetCameraKind() == 1;
  const bool on = !(human && !tv);
  if (on != IsActiveWish()) SetActive(on);
}
