/*
 * Splits a time in seconds into separate text fields and decides which of them are visible.
 * SetTime does the rounding and the layout, SetTimeDifference feeds it a gap, and Clear sets the
 * look for no time. SetLapsDelay stands apart and words a gap counted in laps.
 */
#include "gamelib/menus/widgets/CKD_ZOTime.h"

#include <cstdlib>

#include "libs/genericlib/KDWideFormat.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"

CKD_ZOTime::CKD_ZOTime(const char* name) : CKD_ZMovieInterface(name) { Clear(); }

bool CKD_ZOTime::OnPlaceObject(CKD_ZPlacedObj* object) {
  for (CVOS_ZOText* t : {&m_oMinutes, &m_oSeparator, &m_oSeconds, &m_oHundredths, &m_oSign})
    if (t->Bind(object)) return true;
  return false;
}

void CKD_ZOTime::Clear() {
  for (CVOS_ZOText* t : {&m_oMinutes, &m_oSeconds, &m_oHundredths}) {
    t->SetId("EMPTY_STRING", 6);
    t->SetActive(true);
  }
  m_oSeparator.SetId("APOSTROPHE", 0);
  m_oSeparator.SetActive(true);
  m_oSign.SetId("EMPTY_STRING", 0);
  m_oSign.SetActive(false);
}

void CKD_ZOTime::SetTime(float t) {
  if (t == kNoTime) {
    Clear();
    return;
  }
  // Half a hundredth is added away from zero because the casts below truncate: 83.456 becomes
  // 83.461 and shows 1, 23 and 46.
  const float r = t > 0.0f ? t + 0.005f : t - 0.005f;
  const int s = static_cast<int>(r);
  const int minutes = std::abs(s / 60), seconds = std::abs(s % 60);
  const int hundredths = std::abs(static_cast<int>((r - static_cast<float>(s)) * 100.0f));
  m_oMinutes.SetPaddedNumber(minutes, 0, 2);
  m_oSeconds.SetPaddedNumber(seconds, 0, 2);
  m_oHundredths.SetPaddedNumber(hundredths, 0, 2);
  // An earlier gap may have left a plus or minus in the separator, so the apostrophe is restored
  // each time.
  m_oSeparator.SetId("APOSTROPHE", 0);
  m_oMinutes.SetActive(true);
  m_oSeparator.SetActive(true);
  // Without minutes the sign takes the minute bar's place.
  CVOS_ZOText* signPlace = &m_oSign;
  if (minutes == 0 && !m_bAlwaysShowMinutes) {
    m_oMinutes.SetActive(false);
    m_oSign.SetActive(false);
    signPlace = &m_oSeparator;
  }
  if (m_bShowSign) {
    signPlace->SetActive(true);
    // Zero takes the negative branch of the rounding and gives -0.005; the 0.01 margin still shows
    // it with a plus.
    signPlace->SetId(r >= 0.0f || std::abs(r) < 0.01f ? "PLUS" : "MINUS", 0);
  } else {
    signPlace->SetActive(false);
  }
}

void CKD_ZOTime::SetTimeDifference(float a, float b) {
  // Rounding first keeps the gap in step with the times displayed: 10.004 and 9.996 both show as
  // 10.00 and give 0, while their raw difference would round to 0.01.
  const auto hundredths = [](float t) {
    const float r = t > 0.0f ? t + 0.005f : t - 0.005f;
    return static_cast<int>(r * 100.0f);
  };
  SetTime(static_cast<float>(hundredths(a) - hundredths(b)) / 100.0f);
}

void SetLapsDelay(CKD_ZTextEntry& text, int laps) {
  if (laps == 0) return;
  const unsigned count = static_cast<unsigned>(laps < 0 ? -laps : laps);
  const uint32_t key = CKD_ZID("LAPS_DELAY").Get();
  // Columns 0 and 1 hold the leading text by sign, 2 and 3 the trailing text for one or several
  // laps: -1 uses columns 1 and 2.
  const char16_t* before = CKD_ZTextDictionarySet::CurrentText(key, laps > 0 ? 0 : 1);
  const char16_t* after = CKD_ZTextDictionarySet::CurrentText(key, count <= 1 ? 2 : 3);
  char16_t buffer[256];
  GenericLib::KD_swprintf(buffer, 256, u"%s%u%s", before ? before : u"", count, after ? after : u"");
  text.SetString(buffer, true);
}
