/*
 * Holds the shared time display: SetVehicle looks up the vehicle's index and time record, SetTime
 * splits seconds into texts, and Clear blanks them. The last written numbers are kept as a cache,
 * with -1 in all three meaning blank.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"

const char16_t CKD_ZOGOTime::kDigits[] = u"0123456789:-+ \u2012";

CKD_ZOGOTime::CKD_ZOGOTime(const char* name) : CKD_ZOGO_GenericChallengeObject(name) {
  for (CVOS_ZOText* t : {&m_oMinutes, &m_oSeconds, &m_oHundredths, &m_oSign}) t->SetTextMode(1, kDigits);
  // Matches the zeros the cached numbers start with, so a first SetTime of 0 has nothing to
  // rewrite.
  for (CVOS_ZOText* t : {&m_oMinutes, &m_oSeconds, &m_oHundredths}) t->SetPaddedNumber(0, 0, 2);
  m_oSign.SetId("EMPTY_STRING", 0);
}

bool CKD_ZOGOTime::OnPlaceObject(CKD_ZPlacedObj* object) {
  for (CVOS_ZOText* t : {&m_oMinutes, &m_oSeconds, &m_oHundredths, &m_oSign})
    if (t->Bind(object)) return true;
  return false;
}

void CKD_ZOGOTime::SetVehicle(const IKD_HudVehicle* vehicle) {
  m_poVehicle = vehicle;
  // Reset first, so without a race or vehicle no record of an earlier vehicle remains.
  m_poTimes = nullptr;
  m_iVehicleIndex = -1;
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!race || !vehicle) return;
  m_iVehicleIndex = race->FindVehicleIndex(vehicle);
  m_poTimes = race->GetTimes(m_iVehicleIndex);
}

void CKD_ZOGOTime::SetVehicleAndListen(const IKD_HudVehicle* vehicle) {
  SetVehicle(vehicle);
  ListenToRace();
}

bool CKD_ZOGOTime::IsOwn(int32_t data) const {
  // An unresolved index of -1 must not match any event.
  return m_iVehicleIndex >= 0 && HudEventVehicle(data) == m_iVehicleIndex;
}

void CKD_ZOGOTime::SetTime(float t, bool showSign) {
  const float a = (t < 0.0f ? -t : t) + 0.005f;
  // Capped before the cast, so a huge time cannot overflow the integer.
  int32_t s = a < 6000.0f ? static_cast<int32_t>(a) : 6000;
  int32_t m = s / 60;
  int32_t h;
  if (m < 100) {
    // Needs the total seconds, so it comes before the modulo. For 83.456, a is 83.461: h = 46, s =
    // 23, m = 1.
    h = static_cast<int32_t>((a - static_cast<float>(s)) * 100.0f);
    s %= 60;
  } else {
    m = 99;
    s = 59;
    h = 99;
  }
  if (m != m_iMinutes) m_oMinutes.SetPaddedNumber(m, 0, 2);
  if (s != m_iSeconds) m_oSeconds.SetPaddedNumber(s, 0, 2);
  if (h != m_iHundredths) m_oHundredths.SetPaddedNumber(h, 0, 2);
  m_iMinutes = m;
  m_iSeconds = s;
  m_iHundredths = h;
  const bool negative = t < 0.0f;
  // A keyed text marks itself changed only when its key changes.
  m_oSign.SetId(showSign ? (negative ? "MINUS" : "PLUS") : "EMPTY_STRING", 0);
  m_bNegative = negative;
}

void CKD_ZOGOTime::Clear() {
  if (IsCleared()) return;
  for (CVOS_ZOText* t : {&m_oMinutes, &m_oSeconds, &m_oHundredths}) t->SetId("EMPTY_STRING", 6);
  // SetTime never computes -1, so its next call rewrites all three texts.
  m_iMinutes = m_iSeconds = m_iHundredths = -1;
  m_oSign.SetId("EMPTY_STRING", 0);
}
