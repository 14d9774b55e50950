// The weekend's rankings as the pit box's results page shows them: which
// ranking each page code stands for, how many of its rows count and from
// which row on riders are out (the superpole's eliminated), and the rows
// themselves with their gaps. Gaps are differences of times rounded to
// hundredths, so 83.456 against 82.1 is 1.36.
#pragma once

#include <cstdint>

#include "gamelib/menus/widgets/CKD_ZOStandingRow.h"

class CDB_Pilot;
class CDB_Ranking;
class CDB_WeekEndMng;
struct SInputMessage;

namespace KDBoxRanking {

static constexpr int32_t kRowsPerPage = 8;
static constexpr int32_t kMaxRows = 27;
static constexpr int32_t kPageCodes = 12;
// The superpole's final ranking: no gaps.
static constexpr int32_t kSuperpoleFinalCode = 8;

// A time rounded to whole hundredths (0.005 away from zero first).
int32_t Hundredths(float seconds);
// (hundredths of a - hundredths of b) / 100.
float Gap(float a, float b);
// Pages of eight rows needed for the rows; one for none.
int32_t PageCount(int32_t rows);
// Up and down (the pad's and the stick's) turn a table's pages, never
// past its first or last: kMoved when the page changed, kTaken when the
// press was one of them but the page stays, kNotPaging for other input.
enum EPaging { kNotPaging = 0, kTaken, kMoved };
EPaging TurnPage(const SInputMessage* message, int32_t* page, int32_t pages);
// The weekend session a page code belongs to (-1 for no code).
int32_t CodeSession(int32_t code);

struct SKD_RankingPage {
  CDB_Ranking* ranking = nullptr;
  int32_t rows = 0;        // at most the ranking's entries and 27
  int32_t advancing = kMaxRows;  // rows from here on are eliminated
  bool everyPositioned = false;
  bool raceRun = false;    // the race has been run: total times and gaps to the winner
};
SKD_RankingPage WeekendRankingPage(const CDB_WeekEndMng* weekend, int32_t code);

// What the player's own line shows: the place (-1 none yet, 0 "MINUS"
// for a rider without a time, else the place from 1) and the time
// (CKD_ZOTime::kNoTime hides it).
struct SKD_PlayerLine {
  int32_t place = -1;
  float time = CKD_ZOTime::kNoTime;
  bool timeActive = true;
};
// Fills rows[0..page.rows) from the page's ranking; returns the rows
// filled (entries without a rider stay reset).
int32_t FillWeekendRows(const SKD_RankingPage& page, int32_t code, const CDB_Pilot* player,
                        SKD_ZOStandingRowData* rows, SKD_PlayerLine* line);

}  // namespace KDBoxRanking
