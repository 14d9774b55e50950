/*
 * Turns the rankings a weekend holds into a compact list of pages for a label switch. BuildPages
 * fills two parallel arrays, page codes and their texts, and hands the texts to the base switch,
 * whose value is then an index into both. GetPageCode translates that index back into a code.
 * Until BuildPages has run there are no pages and the code is -1.
 */
#include "gamelib/menus/widgets/CKD_ZOStatsLabelSwitch.h"

#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/menus/base/MenuTextRoutines.h"

namespace {
constexpr int32_t kWeekendOver = 12;
// The weekend session of each page code.
constexpr int32_t kCodeSessions[CKD_ZOStatsLabelSwitch::kPages] = {2, 3, 4, 4, 5, 6, 7, 8, 8, 9, 10, 11};
}  // namespace

CKD_ZOStatsLabelSwitch::CKD_ZOStatsLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText)
    : CVOS_ZOLabelSwitch(rightArrow, leftArrow, valueText) {
  for (int32_t& c : m_aiCodes) c = -1;
}

int32_t CKD_ZOStatsLabelSwitch::SessionOfCode(int32_t code) {
  return code >= 0 && code < kPages ? kCodeSessions[code] : -1;
}

void CKD_ZOStatsLabelSwitch::BuildPages(const CDB_WeekEndMng* weekend, int32_t currentSession) {
  m_iPages = 0;
  for (int32_t& c : m_aiCodes) c = -1;
  auto add = [&](int32_t code, const char* key, uint16_t column) {
    if (m_iPages >= kPages) return;
    m_aiCodes[m_iPages] = code;
    m_aoTexts[m_iPages].SetId(key, column);
    ++m_iPages;
  };
  auto session = [&](int32_t code, int32_t s) { add(code, "RACE_SESSION", GetRaceSessionTextColumn(s)); };
  if (weekend) {
    // Missing rankings leave no gap, so a value and its page code differ: with only the rankings
    // of sessions 3 and 5, values 0 and 1 carry codes 1 and 4.
    if (weekend->GetFreePracticeRanking(2)) session(0, 2);
    if (weekend->GetQualifyingRanking(3)) session(1, 3);
    if (weekend->GetQualifyingRanking(4)) {
      session(2, 4);
      // The combined qualifying stands until the superpole has been run.
      if (weekend->GetQualifyingFinalRanking() &&
          !(weekend->IsSessionBeforeCurrent(6) && weekend->IsSessionBeforeCurrent(7)))
        add(3, "TEMPORARY_RANKING", 0);
    }
    if (weekend->GetFreePracticeRanking(5)) session(4, 5);
    if (weekend->GetSuperpoleRanking(6)) {
      session(5, 6);
      session(6, 7);
      session(7, 8);
    }
    if (weekend->GetSuperpoleFinalRanking() && weekend->IsSessionBeforeCurrent(8)) add(8, "FINAL_RANKING", 0);
    if (weekend->GetWarmUpRanking()) session(9, 9);
    if (weekend->GetRaceFinalRanking(10)) session(10, 10);
    if (weekend->GetRaceFinalRanking(11)) session(11, 11);
  }
  int32_t first = 0;
  if (currentSession >= kWeekendOver) {
    first = m_iPages > 0 ? m_iPages - 1 : 0;
  } else {
    // Session 4 has codes 2 and 3, session 8 has codes 7 and 8. The first match wins, so the
    // session's own page comes before the combined one; without a match the first page stays
    // selected.
    for (int32_t i = 0; i < m_iPages; ++i)
      if (SessionOfCode(m_aiCodes[i]) == currentSession) {
        first = i;
        break;
      }
  }
  SetTextRange(m_aoTexts, m_iPages, first, true);
}

int32_t CKD_ZOStatsLabelSwitch::GetPageCode() const { return GetPageCodeAt(GetValue()); }
