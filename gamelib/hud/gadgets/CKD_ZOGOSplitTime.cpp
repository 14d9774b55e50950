/*
 * Splits a signed gap into minutes, seconds and hundredths and rewrites only the texts whose
 * values changed since the last call.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOSplitTime.h"

CKD_ZOGOSplitTime::CKD_ZOGOSplitTime(const char* name) : CKD_ZOGOTime(name) {
  static const char16_t kSeparators[] = u"+-'";
  m_oSeparator.SetTextMode(1, kSeparators);
  // SetGap yields minutes from -9 to 9, so -10 forces the first write.
  m_iMinutes = -10;
  m_iSeconds = -1;
  m_iHundredths = -1;
  SetActive(false);
}

bool CKD_ZOGOSplitTime::OnPlaceObject(CKD_ZPlacedObj* object) {
  if (m_oSeparator.Bind(object)) return true;
  return CKD_ZOGOTime::OnPlaceObject(object);
}

void CKD_ZOGOSplitTime::SetGap(float g) {
  // Half a hundredth is added for rounding. For -75.30, a is 75.305: s = 75, m = 1, h = 30, then s
  // = 15 and m becomes -1.
  const float a = (g < 0.0f ? -g : g) + 0.005f;
  int32_t s = a < 600.0f ? static_cast<int32_t>(a) : 600;
  int32_t m = s / 60;
  int32_t h;
  if (m < 10) {
    h = static_cast<int32_t>((a - static_cast<float>(s)) * 100.0f);
    s %= 60;
  } else {
    m = 9;
    s = 59;
    h = 99;
  }
  const bool negative = g < 0.0f;
  if (negative) m = -m;
  if (m == 0) {
    if (m_iMinutes != 0) m_oMinutes.SetId("EMPTY_STRING", 0);
    if (negative != m_bNegative || m_iMinutes != 0) m_oSeparator.SetId(negative ? "MINUS" : "PLUS", 0);
  } else if (m != m_iMinutes) {
    m_oMinutes.SetNumber(m, m > 0 ? uint32_t{CKD_ZTextEntry::kSign} : 0u, 0);
    m_oSeparator.SetId("APOSTROPHE", 0);
  }
  m_iMinutes = m;
  m_bNegative = negative;
  if (s != m_iSeconds) m_oSeconds.SetPaddedNumber(s, 0, 2);
  if (h != m_iHundredths) m_oHundredths.SetPaddedNumber(h, 0, 2);
  m_iSeconds = s;
  m_iHundredths = h;
}
