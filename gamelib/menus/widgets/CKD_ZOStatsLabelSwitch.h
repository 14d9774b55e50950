// CKD_ZOStatsLabelSwitch: the switch of the weekend's ranking pages. At
// construction it lists a page code for each ranking the current weekend
// has (free practices, qualifyings and their combined ranking, the three
// superpole sessions and their result, the warm-up, the races) under the
// session's name, wrapping, and starts on the current session's page (the
// last page once the weekend is over). The page reads the code of the
// value shown.
#pragma once

#include <cstdint>

#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"

class CDB_WeekEndMng;

class CKD_ZOStatsLabelSwitch : public CVOS_ZOLabelSwitch {
 public:
  static constexpr int kPages = 12;

  CKD_ZOStatsLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText);

  // The weekend session a page code belongs to (-1 for no code).
  static int32_t SessionOfCode(int32_t code);
  // Lists the pages of a weekend (none without one) for the current session.
  void BuildPages(const CDB_WeekEndMng* weekend, int32_t currentSession);
  int32_t GetPageCount() const { return m_iPages; }
  // The page code of the value shown, -1 without pages.
  int32_t GetPageCode() const;
  int32_t GetPageCodeAt(int32_t i) const { return i >= 0 && i < m_iPages ? m_aiCodes[i] : -1; }

 private:
  int32_t m_aiCodes[kPages];
  CKD_ZTextEntry m_aoTexts[kPages];
  int32_t m_iPages = 0;
};
