// CDB_Date: a calendar date of the game (the race weekend's calendar). A
// date whose day, month or year is 0 is unset; the day steps leave an unset
// date alone.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;

class CDB_Date : public CKD_SaveObj {
 public:
  CDB_Date() = default;
  CDB_Date(uint8_t day, uint8_t month, uint16_t year) : m_uDay(day), m_uMonth(month), m_uYear(year) {}
  CDB_Date(const CDB_Date& o) : CKD_SaveObj(), m_uDay(o.m_uDay), m_uMonth(o.m_uMonth), m_uYear(o.m_uYear) {}
  CDB_Date& operator=(const CDB_Date& o) {
    m_uDay = o.m_uDay, m_uMonth = o.m_uMonth, m_uYear = o.m_uYear;
    return *this;
  }
  bool operator==(const CDB_Date& o) const {
    return m_uDay == o.m_uDay && m_uMonth == o.m_uMonth && m_uYear == o.m_uYear;
  }

  // The first child's text as "day/month/year". A text that does not give
  // all three numbers, or a month outside 1-12, leaves the date as it was.
  void ReadXML(CKD_AbsXmlElement* element);
  bool IsUnset() const { return !m_uDay || !m_uMonth || !m_uYear; }
  void NextDay();
  void PreviousDay();
  CDB_Date AddDays(int32_t n) const;
  CDB_Date SubtractDays(int32_t n) const;
  void Serialize(uint16_t id) override;

  static bool IsLeapYear(uint32_t year);
  // 0 for a month outside 1-12.
  static uint8_t DaysInMonth(uint32_t month, uint32_t year);

  uint8_t m_uDay = 0;
  uint8_t m_uMonth = 0;
  uint16_t m_uYear = 0;

 private:
  // Unset, or a month that no calendar has (an image from outside).
  bool CannotStep() const { return IsUnset() || m_uMonth > 12; }
};
