#include "gamelib/menus/base/MenuTextRoutines.h"

#include "gamelib/database/master/CDB_Date.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {
constexpr uint32_t kMenuTimeHms = 7;      // hours, minutes and seconds
constexpr uint32_t kMenuDateDmy = 0xE0;   // day, month and year
constexpr uint16_t kMenuEmptyColumn = 3;  // "EMPTY_STRING"'s blank entry

void SetMenuEmptyText(CKD_ZTextEntry& text) { text.SetId("EMPTY_STRING", kMenuEmptyColumn); }
}  // namespace

void SetTimeText(CKD_ZTextEntry& text, uint32_t seconds, uint32_t minutes, uint32_t hours) {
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
    default: return session >= 6 && session <= 12 ? static_cast<uint16_t>(session - 2) : 0;
  }
}

void SetRaceSessionText(CKD_ZTextEntry& text, int32_t session) {
  text.SetId("RACE_SESSION", GetRaceSessionTextColumn(session));
}

void SetRaceSessionTitleText(CKD_ZTextEntry& text, int32_t session) {
  text.SetId("RACE_SESSION_TITLE", GetRaceSessionTextColumn(session));
}
