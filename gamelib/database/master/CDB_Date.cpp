/*
 * Parses calendar dates, steps them by days across month and year ends, and saves them. Longer
 * moves repeat the single-day steps, which take month lengths from one leap-year-aware table. An
 * unset date passes through the steps unchanged.
 */
#include "gamelib/database/master/CDB_Date.h"

#include <cstdio>

#include "gamelib/database/master/DBReaders.h"

bool CDB_Date::IsLeapYear(uint32_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

uint8_t CDB_Date::DaysInMonth(uint32_t month, uint32_t year) {
  static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

void CDB_Date::ReadXML(CKD_AbsXmlElement* element) {
  char text[32];
  if (!DB::FirstChildTextNarrow(element, text, sizeof text)) return;
  int day = 0, month = 0, year = 0;
  if (std::sscanf(text, "%d/%d/%d", &day, &month, &year) != 3) return;
  // A month outside the calendar would index the month table out of range.
  if (month < 1 || month > 12 || day < 0 || day > 31 || year < 0 || year > 0xFFFF) return;
  // Zeros pass the check above, so a text such as 0/0/0 makes the date unset.
  m_uDay = static_cast<uint8_t>(day);
  m_uMonth = static_cast<uint8_t>(month);
  m_uYear = static_cast<uint16_t>(year);
}

void CDB_Date::NextDay() {
  if (CannotStep()) return;
  // From 31/12/2008 the day reaches 32, so both month and year roll over to 1/1/2009.
  if (++m_uDay > DaysInMonth(m_uMonth, m_uYear)) {
    m_uDay = 1;
    if (++m_uMonth > 12) {
      m_uMonth = 1;
      ++m_uYear;
    }
  }
}

void CDB_Date::PreviousDay() {
  if (CannotStep()) return;
  if (m_uDay != 1) {
    --m_uDay;
    return;
  }
  if (--m_uMonth == 0) {
    m_uMonth = 12;
    --m_uYear;
  }
  // Looked up after the month and year have moved: 1/3/2008 goes back to 29/2/2008.
  m_uDay = DaysInMonth(m_uMonth, m_uYear);
}

CDB_Date CDB_Date::AddDays(int32_t n) const {
  CDB_Date d(*this);
  // An unset date never moves, so the loop need not run.
  if (d.CannotStep()) return d;
  for (; n > 0; --n) d.NextDay();
  for (; n < 0; ++n) d.PreviousDay();
  return d;
}

CDB_Date CDB_Date::SubtractDays(int32_t n) const {
  // Negating INT32_MIN would overflow, so it becomes the largest forward move.
  return AddDays(n == INT32_MIN ? INT32_MAX : -n);
}

void CDB_Date::Serialize(uint16_t) {
  SerializeGUInt8(&m_uDay);
  SerializeGUInt8(&m_uMonth);
  SerializeGUInt16(&m_uYear);
}
