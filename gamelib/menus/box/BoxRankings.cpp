/*
 * Turns the weekend's rankings into rows for the results page. A page code first selects a ranking
 * with its row count and flags, and the filling routine then walks that page and writes names,
 * times, gaps and positions, plus the player's own line. Row 0 is the reference for later rows, so
 * rows must be filled in order. Paging is separate and works only on page numbers.
 */
#include "gamelib/menus/box/BoxRankings.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "gamelib/menus/widgets/CKD_ZOStatsLabelSwitch.h"
#include "libs/plyxplayer/ZInputMng.h"

namespace KDBoxRanking {

int32_t Hundredths(float seconds) {
  // The cast below cuts toward zero, so the half hundredth is added away from zero first: -1.237
  // becomes -1.242 and then -124. Zero takes the minus branch and still gives 0.
  const float rounded = static_cast<float>(seconds > 0.0f ? seconds + 0.005 : seconds - 0.005);
  return static_cast<int32_t>(rounded * 100.0f);
}

// Rounding comes before subtracting, so 10.004 against 9.996 is 1000 - 1000, a gap of 0.
float Gap(float a, float b) { return static_cast<float>(Hundredths(a) - Hundredths(b)) / 100.0f; }

EPaging TurnPage(const SInputMessage* message, int32_t* page, int32_t pages) {
  if (!message || !page) return kNotPaging;
  int32_t step = 0;
  switch (message->action) {
    case CKD_ZInputMng::kPovUp:
    case CKD_ZInputMng::kJoy1Up:
      step = -1;
      break;
    case CKD_ZInputMng::kPovDown:
    case CKD_ZInputMng::kJoy1Down:
      step = 1;
      break;
    default:
      return kNotPaging;
  }
  const int32_t next = *page + step;
  // A release, or a step past either end, is still reported as taken, so the caller can tell it
  // from unrelated input. On page 1 of 2 pages, down gives next = 2 and the page stays.
  if (message->released || next < 0 || next >= pages) return kTaken;
  *page = next;
  return kMoved;
}

// Rounds up: 27 rows give 34 / 8 = 4 pages, and 8 rows give 15 / 8 = 1.
int32_t PageCount(int32_t rows) { return rows <= 0 ? 1 : (rows + kRowsPerPage - 1) / kRowsPerPage; }

int32_t CodeSession(int32_t code) { return CKD_ZOStatsLabelSwitch::SessionOfCode(code); }

SKD_RankingPage WeekendRankingPage(const CDB_WeekEndMng* weekend, int32_t code) {
  SKD_RankingPage page;
  if (!weekend) return page;
  // Codes are not session numbers below 9: code 5 asks for superpole session 6. A row count left
  // at 0 means the whole ranking.
  switch (code) {
    case 0: page.ranking = weekend->GetFreePracticeRanking(2); break;
    case 1: page.ranking = weekend->GetQualifyingRanking(3); break;
    case 2: page.ranking = weekend->GetQualifyingRanking(4); break;
    case 3: page.ranking = weekend->GetQualifyingFinalRanking(), page.everyPositioned = true; break;
    case 4: page.ranking = weekend->GetFreePracticeRanking(5); break;
    case 5: page.ranking = weekend->GetSuperpoleRanking(6), page.rows = 20, page.advancing = 16; break;
    case 6: page.ranking = weekend->GetSuperpoleRanking(7), page.rows = 16, page.advancing = 8; break;
    // An advancing mark of 20 lies beyond the 8 rows, so nobody on this page counts as eliminated.
    case 7: page.ranking = weekend->GetSuperpoleRanking(8), page.rows = 8, page.advancing = 20; break;
    case kSuperpoleFinalCode: page.ranking = weekend->GetSuperpoleFinalRanking(); break;
    case 9: page.ranking = weekend->GetWarmUpRanking(); break;
    case 10:
    case 11:
      page.ranking = weekend->GetRaceFinalRanking(code);
      page.raceRun = weekend->IsSessionBeforeCurrent(code);
      break;
    default: return page;
  }
  if (code >= 5 && code <= kSuperpoleFinalCode) page.everyPositioned = true;
  if (code >= 10) page.everyPositioned = true;
  const int32_t entries = page.ranking ? page.ranking->GetCount() : 0;
  // The superpole pages count fixed fields; a ranking that holds fewer
  // entries shows only those.
  if (page.rows == 0 || page.rows > entries) page.rows = entries;
  if (page.rows > kMaxRows) page.rows = kMaxRows;
  return page;
}

int32_t FillWeekendRows(const SKD_RankingPage& page, int32_t code, const CDB_Pilot* player,
                        SKD_ZOStandingRowData* rows, SKD_PlayerLine* line) {
  // Reset before the early return, so a player who is not in the ranking keeps place -1 and no
  // time.
  if (line) *line = SKD_PlayerLine();
  if (!rows || !page.ranking) return 0;
  const CDB_RankingItem* first = page.ranking->GetItem(0);
  const int32_t leaderLaps = first ? first->m_uLaps : 0;
  constexpr float kNone = CKD_ZOTime::kNoTime;
  for (int32_t i = 0; i < page.rows; ++i) {
    SKD_ZOStandingRowData& d = rows[i];
    d.Reset();
    const CDB_RankingItem* e = page.ranking->GetItem(static_cast<uint32_t>(i));
    const CDB_Pilot* rider = e ? e->GetPilot() : nullptr;
    if (rider) {
      const bool mine = player && rider == player;
      KD_ShowDbText(d.rider, rider->m_oMenu.m_oTexts, 1);
      if (rider->m_poTeam) KD_ShowDbText(d.team, rider->m_poTeam->m_oTexts, 0);
      // The database marks a missing lap with -1, which is turned into the widget's own no-time
      // value.
      d.time = e->m_fBestLap > -1.0f ? e->m_fBestLap : kNone;
      const bool finished = e->m_fTotalTime > -1.0f;
      if (i == 0 || code == kSuperpoleFinalCode) {
        d.lapsBehind = 0;
        // The winner's own total stands in the gap column, unsigned.
        d.gap = page.raceRun && finished ? Gap(e->m_fTotalTime, 0.0f) : kNone;
        if (page.raceRun) d.gapSignShown = 0;
      } else if (page.raceRun) {
        // Negative for a lapped rider: 18 laps against the leader's 20 give -2.
        d.lapsBehind = static_cast<int32_t>(e->m_uLaps) - leaderLaps;
        if (!finished) {
          d.didNotFinish = 1;
          d.gap = kNone;
        } else {
          // In a race that has been run, rows[0].gap holds the winner's total, not a difference:
          // 2403.75 against 2400.50 gives 3.25. Without a winner's total there is no gap.
          d.gap = rows[0].gap == kNone ? kNone : Gap(e->m_fTotalTime, rows[0].gap);
        }
      } else {
        d.gap = d.time == kNone || rows[0].time == kNone ? kNone : Gap(d.time, rows[0].time);
      }
      const bool placed = page.everyPositioned || d.time != kNone;
      // Row positions count from 0 with -1 for none, while the player's line counts from 1 with 0
      // for none.
      d.position = placed ? i : -1;
      if (mine && line) {
        line->place = placed ? i + 1 : 0;
        if (page.raceRun) {
          line->time = finished ? e->m_fTotalTime : kNone;
          line->timeActive = finished;
        } else {
          line->time = e->m_fBestLap > -1.0f ? e->m_fBestLap : kNone;
        }
      }
    }
  }
  return page.rows;
}

}  // namespace KDBoxRanking
