/*
 * Draws a vehicle's speed, the limit in force and the distance to the check, in metric or imperial
 * units. SetUp must come first, since it fixes the unit factor and the full scale; until then the
 * full scale is 0 and OnFrame keeps the gadget hidden. After that OnFrame reads the vehicle's
 * state and touches a text only when its whole number changes.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOCheckSpeedBar.h"

#include "gamelib/hud/gadgets/CKD_ZOGO_SpeedDisplay.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

namespace {
const char16_t kCheckDigits[] = u"0123456789";
}  // namespace

CKD_ZOGOCheckSpeedBar::CKD_ZOGOCheckSpeedBar() : CKD_ZOGO_GenericChallengeObject("MOV_CHECKSPEED") {
  m_oDistance.SetTextMode(1, kCheckDigits);
  m_oLimitText.SetTextMode(1, kCheckDigits);
  m_oSpeedUnit.SetTextMode(2);
  m_oUnit.SetTextMode(2);
}

void CKD_ZOGOCheckSpeedBar::SetUp(const IKD_HudVehicle* vehicle, void* /*page*/, float maximum) {
  m_poVehicle = vehicle;
  // The unit option is read only here, so a later change of it needs another SetUp.
  m_bKm = KD_HudOption(kHudKmUnit);
  m_fFactor = m_bKm ? CKD_ZOGO_SpeedDisplay::kKmFactor : CKD_ZOGO_SpeedDisplay::kMileFactor;
  m_fFullScale = maximum * m_fFactor;
  m_oSpeedUnit.SetId("MEASURE_UNITS", m_bKm ? 4 : 5);
  m_oUnit.SetId("MEASURE_UNITS", m_bKm ? 8 : 9);
}

bool CKD_ZOGOCheckSpeedBar::OnPlaceObject(CKD_ZPlacedObj* object) {
  return m_oBar.Bind(object) || m_oLimit.Bind(object) || m_oDistance.Bind(object) || m_oLimitText.Bind(object) ||
         m_oSpeedUnit.Bind(object) || m_oUnit.Bind(object);
}

void CKD_ZOGOCheckSpeedBar::OnFrame(float /*dt*/) {
  const float limit = m_poVehicle ? m_poVehicle->GetHudState().speedCheckLimit : 0.0f;
  // A limit of exactly 0 means that no check is running.
  if (!m_bShown || !m_poVehicle || limit == 0.0f || m_fFullScale <= 0.0f) {
    if (!m_bShown) {
      m_oBar.SetActive(false);
      m_oLimit.SetActive(false);
    }
    if (IsActiveWish()) SetActive(false);
    return;
  }
  if (!m_oBar.IsActiveWish()) m_oBar.SetActive(true);
  if (!m_oLimit.IsActiveWish()) m_oLimit.SetActive(true);
  if (!IsActiveWish()) SetActive(true);
  const SKD_HudVehicleState& s = m_poVehicle->GetHudState();
  // The unit factor is in both terms and cancels out: 40 m/s against a maximum of 50 gives 0.8 in
  // either unit. Speeds over the maximum stop at a full bar.
  float f = s.speed / m_fFullScale * m_fFactor;
  f = f > 1.0f ? 1.0f : f;
  if (f != m_oBar.GetTransform().m[0][0]) m_oBar.SetScale(f, 1.0f);
  float barX = 0.0f;
  m_oBar.GetPosition(&barX, nullptr);
  // The marker takes the limit's share of the bar's own x position: a limit of 25 with a maximum
  // of 50 puts it at half that x.
  const float markerX = (limit * m_fFactor / m_fFullScale) * barX;
  m_oLimit.SetPosition(&markerX, nullptr);
  const float distance = s.distanceToCheck < 0.0f ? 0.0f : s.distanceToCheck;
  // A yard is 0.9144 m, so 100 m reads as 109 yards, the fraction dropped. A distance below zero
  // has already been raised to 0.
  const int32_t shownDistance = static_cast<int32_t>(m_bKm ? distance : distance / 0.9144f);
  // The stored number starts at -1, which no distance here can equal, so the first one is written.
  if (shownDistance != m_iShownDistance) {
    m_iShownDistance = shownDistance;
    m_oDistance.SetNumber(shownDistance, 0, 0);
  }
  const int32_t shownLimit = static_cast<int32_t>(limit * m_fFactor);
  if (shownLimit != m_iShownLimit) {
    m_iShownLimit = shownLimit;
    m_oLimitText.SetNumber(shownLimit, 0, 0);
  }
}
