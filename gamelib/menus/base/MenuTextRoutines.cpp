/*
 * Fills the caller's text entries with times, dates, race session names and lengths in miles.
 * Times and dates go as numbers to the entry's own formatters, and a blank dictionary text stands
 * in for a missing date. Both session setters share one column mapping, so their two dictionary
 * keys must keep the same column order. The length routine parses its input completely before it
 * touches the entry.
 */
#include "gamelib/menus/base/MenuTextRoutines.h"

#include <cstdio>

#include "gamelib/database/master/CDB_Date.h"
#include "libs/genericlib/KDWideFormat.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {
constexpr uint32_t kMenuTimeHms = 7;      // hours, minutes and seconds
constexpr uint32_t kMenuDateDmy = 0xE0;   // day, month and year
constexpr uint16_t kMenuEmptyColumn = 3;  // "EMPTY_STRING"'s blank entry

void SetMenuEmptyText(CKD_ZTextEntry& text) { text.SetId("EMPTY_STRING", kMenuEmptyColumn); }
}  // namespace

void SetTimeText(CKD_ZTextEntry& text, uint32_t seconds, uint32_t minutes, uint32_t hours) {
  // The parts become floats before they are multiplied, so large minutes or hours cannot wrap; 5
  // s, 2 min and 1 h give 3725.
  const float total = static_cast<float>(seconds) + 60.0f * static_cast<float>(minutes) +
                      3600.0f * static_cast<float>(hours);
  text.FormatTime(total, kMenuTimeHms, nullptr);
}

void SetWeekdayDateText(CKD_ZTextEntry& text, int32_t weekday, int32_t day, int32_t month, int32_t year) {
  if (day == -1 && month == -1 && year == -1) {
    SetMenuEmptyText(text);
    return;
  }
  text.FormatWeekdayDate(static_cast<unsigned>(weekday), static_cast<unsigned>(day), static_cast<unsigned>(month),
                         static_cast<unsigned>(year), kMenuDateDmy);
}

void FormatDateText(CKD_ZTextEntry& text, const CDB_Date& date) {
  if (date.m_uDay && date.m_uMonth && date.m_uYear)
    text.FormatDate(date.m_uDay, date.m_uMonth, date.m_uYear, kMenuDateDmy);
  else
    SetMenuEmptyText(text);
}

uint16_t GetRaceSessionTextColumn(int32_t session) {
  switch (session) {
    case 3: return 2;
    case 4: return 3;
    case 5: return 1;
    // Sessions 6 to 12 run on as columns 4 to 10, so session 8 gives 6; the rest fall to column 0.
    default: return session >= 6 && session <= 12 ? static_cast<uint16_t>(session - 2) : 0;
  }
}

void SetRaceSessionText(CKD_ZTextEntry& text, int32_t session) {
  text.SetId("RACE_SESSION", GetRaceSessionTextColumn(session));
}

void SetRaceSessionTitleText(CKD_ZTextEntry& text, int32_t session) {
  text.SetId("RACE_SESSION_TITLE", GetRaceSessionTextColumn(session));
}

bool SetLengthInMiles(CKD_ZTextEntry& text, const char16_t* kilometres) {
  if (!kilometres) return false;
  const char16_t* p = kilometres;
  while (*p == u' ') ++p;
  double whole = 0.0, fraction = 0.0, scale = 1.0;
  int digits = 0, decimals = 0;
  char16_t mark = u'.';
  // A seventh digit ends the loop and then fails the unit test below, which keeps the result well
  // inside the 32-character buffers.
  for (; *p >= u'0' && *p <= u'9' && digits < 6; ++p, ++digits) whole = whole * 10.0 + (*p - u'0');
  if (digits == 0) return false;
  if (*p == u'.' || *p == u',') {
    mark = *p++;
    for (; *p >= u'0' && *p <= u'9' && decimals < 3; ++p, ++decimals) fraction += (*p - u'0') * (scale /= 10.0);
    if (decimals == 0) return false;
  }
  const bool spaced = *p == u' ';
  while (*p == u' ') ++p;
  // The second letter is read only after a matching first one, so a text that ends here is not
  // read past its terminator.
  if ((p[0] != u'k' && p[0] != u'K') || (p[1] != u'm' && p[1] != u'M')) return false;
  for (p += 2; *p == u' '; ++p) {
  }
  if (*p) return false;
  char narrow[32];
  // "4,8km" gives 4.8 / 1.609344 = 2.98, printed with one decimal as "3.0" and shown as "3,0mi";
  // "5 km" has no decimals but still gets one, "3.1 mi".
  std::snprintf(narrow, sizeof narrow, "%.*f", decimals < 1 ? 1 : decimals, (whole + fraction) / 1.609344);
  char16_t number[32];
  size_t n = 0;
  for (; narrow[n] && n + 1 < 32; ++n) number[n] = narrow[n] == '.' ? mark : static_cast<char16_t>(narrow[n]);
  number[n] = 0;
  static const uint32_t kUnits = CKD_ZID::Compute("MEASURE_UNITS");
  const char16_t* unit = CKD_ZTextDictionarySet::CurrentText(kUnits, 3);
  char16_t shownText[64];
  GenericLib::KD_swprintf(shownText, 64, u"%s%s%s", number, spaced ? u" " : u"", unit ? unit : u"mi");
  text.SetString(shownText, true);
  return true;
}
