// The pit box's weekend ranking: gaps of hundredth-rounded times, pages of
// eight rows, and the rows a ranking gives for practices, the superpole and
// the races before and after they are run.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/menus/box/BoxRankings.h"

namespace {

using KDBoxRanking::SKD_RankingPage;
constexpr float kNone = CKD_ZOTime::kNoTime;

TEST(BoxRankings, GapsAreOfHundredthRoundedTimesAndPagesHoldEightRows) {
  const struct {
    float a, b, gap;
  } gaps[] = {{83.456f, 82.1f, 1.36f}, {82.1f, 82.1f, 0.0f}, {90.004f, 90.0f, 0.0f}, {90.006f, 90.0f, 0.01f},
              {61.0f, 0.0f, 61.0f},   {80.0f, 81.25f, -1.25f}};
  for (const auto& g : gaps) EXPECT_FLOAT_EQ(KDBoxRanking::Gap(g.a, g.b), g.gap) << g.a << " " << g.b;
  const struct {
    int32_t rows, pages;
  } pages[] = {{0, 1}, {1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}, {24, 3}, {25, 4}, {32, 4}};
  for (const auto& p : pages) EXPECT_EQ(KDBoxRanking::PageCount(p.rows), p.pages) << p.rows;
}

class WeekendRows : public ::testing::Test {
 public:
  void SetUp() override {
    for (auto& p : m_riders) p = std::make_unique<CDB_Pilot>();
  }
  // Entry i: rider i with a best lap, a total and laps (times -1: none).
  void Enter(int i, float best, float total, uint8_t laps) {
    CDB_RankingItem* e = m_ranking.GetItem(static_cast<uint32_t>(i));
    ASSERT_NE(e, nullptr);
    e->m_poPilot = m_riders[i].get();
    e->m_fBestLap = best;
    e->m_fTotalTime = total;
    e->m_uLaps = laps;
  }
  SKD_RankingPage Page(int32_t rows, bool raceRun, bool everyPositioned) {
    SKD_RankingPage page;
    page.ranking = &m_ranking;
    page.rows = rows;
    page.raceRun = raceRun;
    page.everyPositioned = everyPositioned;
    return page;
  }

  CDB_Ranking m_ranking{27};
  std::unique_ptr<CDB_Pilot> m_riders[27];
  SKD_ZOStandingRowData m_rows[27];
};

TEST_F(WeekendRows, APracticeRanksTimedRidersAndLeavesTheOthersWithoutPlace) {
  Enter(0, 82.1f, -1.0f, 5);
  Enter(1, 83.456f, -1.0f, 5);
  Enter(2, -1.0f, -1.0f, 0);  // the player, without a time
  KDBoxRanking::SKD_PlayerLine line;
  ASSERT_EQ(KDBoxRanking::FillWeekendRows(Page(3, false, false), 0, m_riders[2].get(), m_rows, &line), 3);
  const struct {
    int32_t position;
    float time, gap;
  } expected[] = {{0, 82.1f, kNone}, {1, 83.456f, 1.36f}, {-1, kNone, kNone}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m_rows[i].position, expected[i].position) << i;
    EXPECT_FLOAT_EQ(m_rows[i].time, expected[i].time) << i;
    EXPECT_FLOAT_EQ(m_rows[i].gap, expected[i].gap) << i;
  }
  EXPECT_EQ(line.place, 0);  // "MINUS"
  EXPECT_EQ(line.time, kNone);
  // A page that places everybody gives the untimed rider his row's place.
  ASSERT_EQ(KDBoxRanking::FillWeekendRows(Page(3, false, true), 3, m_riders[2].get(), m_rows, &line), 3);
  EXPECT_EQ(m_rows[2].position, 2);
  EXPECT_EQ(line.place, 3);
}

TEST_F(WeekendRows, ARaceShowsBestLapsBeforeAndTheWinnersTotalAndGapsAfter) {
  Enter(0, 90.0f, 1900.004f, 20);
  Enter(1, 90.5f, 1903.5f, 20);
  Enter(2, 91.0f, 1950.0f, 19);  // lapped
  Enter(3, 91.2f, -1.0f, 12);    // did not finish
  KDBoxRanking::SKD_PlayerLine line;
  // Before the race: best laps and their gaps.
  KDBoxRanking::FillWeekendRows(Page(4, false, true), 10, m_riders[1].get(), m_rows, &line);
  EXPECT_FLOAT_EQ(m_rows[1].gap, 0.5f);
  EXPECT_EQ(m_rows[3].didNotFinish, 0);
  EXPECT_FLOAT_EQ(line.time, 90.5f);
  // After it: the winner's total, unsigned, in the gap column.
  KDBoxRanking::FillWeekendRows(Page(4, true, true), 10, m_riders[3].get(), m_rows, &line);
  EXPECT_FLOAT_EQ(m_rows[0].gap, 1900.0f);
  EXPECT_EQ(m_rows[0].gapSignShown, 0);
  EXPECT_FLOAT_EQ(m_rows[1].gap, KDBoxRanking::Gap(1903.5f, 1900.0f));
  EXPECT_EQ(m_rows[2].lapsBehind, -1);
  EXPECT_EQ(m_rows[3].didNotFinish, 1);
  EXPECT_FLOAT_EQ(m_rows[3].gap, kNone);
  EXPECT_EQ(line.place, 4);
  EXPECT_FALSE(line.timeActive);  // the player has no total
  // The superpole's final ranking shows no gaps.
  KDBoxRanking::FillWeekendRows(Page(4, false, true), KDBoxRanking::kSuperpoleFinalCode, nullptr, m_rows, &line);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m_rows[i].gap, kNone) << i;
}

TEST(BoxRankings, WithoutAWeekendThereIsNoPageAndEveryCodeHasItsSession) {
  for (int32_t code = -1; code <= KDBoxRanking::kPageCodes; ++code) {
    const SKD_RankingPage page = KDBoxRanking::WeekendRankingPage(nullptr, code);
    EXPECT_EQ(page.ranking, nullptr);
    EXPECT_EQ(page.rows, 0);
  }
  const int32_t sessions[] = {2, 3, 4, 4, 5, 6, 7, 8, 8, 9, 10, 11};
  for (int32_t code = 0; code < KDBoxRanking::kPageCodes; ++code)
    EXPECT_EQ(KDBoxRanking::CodeSession(code), sessions[code]) << code;
  EXPECT_EQ(KDBoxRanking::CodeSession(12), -1);
}

}  // namespace
