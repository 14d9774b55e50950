/*
 * Cuts two clipped images to the vehicle's throttle and brake each frame, once OnPlaceObject has
 * tied them to their placed objects. While disabled or without a vehicle, the bars keep their last
 * cut.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOAccelBrakeBar.h"

#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

CKD_ZOGOAccelBrakeBar::CKD_ZOGOAccelBrakeBar() : CKD_ZOGO_GenericChallengeObject("MOV_ACCFREN") {
  m_oThrottle.SetName("IMG_acc");
  m_oBrake.SetName("IMG_fren");
}

void CKD_ZOGOAccelBrakeBar::SetVehicle(const IKD_HudVehicle* vehicle, void* /*page*/) { m_poVehicle = vehicle; }

bool CKD_ZOGOAccelBrakeBar::OnPlaceObject(CKD_ZPlacedObj* object) {
  if (m_oThrottle.Bind(object) || m_oBrake.Bind(object)) return true;
  // Both images answer to the same name, so a bound one is passed over and the second object
  // reaches the second image.
  for (CKD_ZOGOImage& i : m_aoGfx6)
    if (!i.GetPlacedObj() && i.Bind(object)) return true;
  return m_oFrame.Bind(object);
}

void CKD_ZOGOAccelBrakeBar::OnFrame(float /*dt*/) {
  if (!m_bEnabled || !m_poVehicle) return;
  const SKD_HudVehicleState& s = m_poVehicle->GetHudState();
  const float throttle = s.gear != 0 ? s.throttle : 0.0f;
  // One bar serves both brakes and follows the harder pressed: 0.3 and 0.7 show 0.7.
  const float brake = s.frontBrake > s.rearBrake ? s.frontBrake : s.rearBrake;
  if (throttle != m_oThrottle.GetVertical()) m_oThrottle.SetFractions(1.0f, throttle);
  if (brake != m_oBrake.GetVertical()) m_oBrake.SetFractions(1.0f, brake);
}
