/*
 * Converts the vehicle's speed to the chosen unit and writes it as a whole number. SetUp reads the
 * unit option once and switches the matching unit image on, so a changed option shows only after
 * another SetUp.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_SpeedDisplay.h"

#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

CKD_ZOGO_SpeedDisplay::CKD_ZOGO_SpeedDisplay() : CVOS_ZOText("TXT_Speed") {
  static const char16_t kSpeedDigits[] = u"0123456789 ";
  SetTextMode(1, kSpeedDigits);
}

void CKD_ZOGO_SpeedDisplay::SetUp(const IKD_HudVehicle* vehicle, void* page) {
  m_poVehicle = vehicle;
  m_poPage = page;
  m_bKm = KD_HudOption(kHudKmUnit);
  m_oKmh.SetActive(m_bKm);
  m_oMph.SetActive(!m_bKm);
  // No speed matches this, as they stop at 999, so the next frame must write the text.
  m_uShown = 0xFFFF;
}

bool CKD_ZOGO_SpeedDisplay::Bind(CKD_ZPlacedObj* object) {
  if (m_oKmh.Bind(object) || m_oMph.Bind(object)) return true;
  return CVOS_ZOText::Bind(object);
}

void CKD_ZOGO_SpeedDisplay::OnFrame(float /*dt*/) {
  if (!m_poVehicle) return;
  float v = m_poVehicle->GetHudState().speed * (m_bKm ? kKmFactor : kMileFactor);
  if (!(v >= 0.0f)) v = 0.0f;  // backwards or not a number
  if (v > 999.0f) v = 999.0f;  // three characters
  // Cuts the fraction: 27.9 m/s is 100.44 km/h and shows 100.
  const uint16_t shown = static_cast<uint16_t>(v);
  if (shown == m_uShown) return;
  m_uShown = shown;
  SetAlignedNumber(shown, 3);
}
