// The race's open fall highlights: falls at one spot (within 15 m along
// the lap, either side of the line) within the window make one highlight
// worth a point more each; a human's fall adds the human bonus once and
// takes the highlight; four spots at most; a record is handed on when its
// window has passed or the race ends.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/race/CKD_HighlightPool.h"

namespace {

struct Handed {
  std::vector<SKD_HighlightRecord> records;
  static void Take(void* context, const SKD_HighlightRecord& r) { static_cast<Handed*>(context)->records.push_back(r); }
};

constexpr float kLap = 1000.0f;
constexpr float kWindow = 4.0f;
constexpr int32_t kBonus = 50;

TEST(HighlightPool, FallsAtOneSpotMakeOneHighlight) {
  struct Fall {
    float clock, d;
    bool human;
    int32_t vehicle;
  };
  struct Case {
    const char* what;
    std::vector<Fall> falls;
    int32_t open;            // records open afterwards
    int32_t firstScore;      // of the newest open record
    int32_t firstVehicle;
    size_t handed;           // handed on by the walk
  } cases[] = {
      {"10 m apart: one", {{1.0f, 500.0f, false, 3}, {1.5f, 510.0f, false, 4}}, 1, 31, 3, 0},
      {"20 m apart: two", {{1.0f, 500.0f, false, 3}, {1.5f, 520.0f, false, 4}}, 2, 30, 4, 0},
      {"across the line", {{1.0f, 995.0f, false, 3}, {1.5f, 5.0f, false, 4}}, 1, 31, 3, 0},
      {"a human joins and takes it", {{1.0f, 500.0f, false, 3}, {1.5f, 505.0f, true, 0}}, 1, 31 + kBonus, 0, 0},
      {"a second human adds a point", {{1.0f, 500.0f, true, 0}, {1.5f, 505.0f, true, 1}}, 1, 31, 0, 0},
      {"after the window: handed, new", {{1.0f, 500.0f, false, 3}, {5.0f, 505.0f, false, 4}}, 1, 30, 4, 1},
      {"five spots: the fifth waits",
       {{1.0f, 100.0f, false, 1}, {1.1f, 200.0f, false, 2}, {1.2f, 300.0f, false, 3}, {1.3f, 400.0f, false, 4},
        {1.4f, 500.0f, false, 5}},
       4, 30, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKD_HighlightPool pool;
    Handed handed;
    for (const Fall& f : c.falls)
      pool.AddFall(f.clock, f.d, kLap, f.human, f.vehicle, 30, kBonus, kWindow, &Handed::Take, &handed);
    ASSERT_EQ(pool.GetOpenCount(), c.open);
    EXPECT_EQ(pool.GetOpen(0).m_iScore, c.firstScore);
    EXPECT_EQ(pool.GetOpen(0).m_iVehicle, c.firstVehicle);
    EXPECT_EQ(handed.records.size(), c.handed);
  }
}

TEST(HighlightPool, TheEndHandsOnEveryOpenRecordAtItsFirstFall) {
  CKD_HighlightPool pool;
  Handed handed;
  pool.AddFall(2.0f, 100.0f, kLap, false, 7, 25, kBonus, kWindow, &Handed::Take, &handed);
  pool.AddFall(3.0f, 600.0f, kLap, true, 0, 60, kBonus, kWindow, &Handed::Take, &handed);
  pool.AddFall(3.5f, 104.0f, kLap, false, 8, 25, kBonus, kWindow, &Handed::Take, &handed);
  pool.Flush(&Handed::Take, &handed);
  EXPECT_EQ(pool.GetOpenCount(), 0);
  ASSERT_EQ(handed.records.size(), 2u);
  EXPECT_EQ(handed.records[0].m_iVehicle, 0);  // newest first
  EXPECT_EQ(handed.records[0].m_iScore, 60);
  EXPECT_EQ(handed.records[1].m_iVehicle, 7);
  EXPECT_EQ(handed.records[1].m_iScore, 26);
  EXPECT_EQ(handed.records[1].m_fStart, 2.0f);
  // Every record is free again.
  for (int i = 0; i < CKD_HighlightPool::kRecords; ++i)
    pool.AddFall(10.0f, 100.0f * static_cast<float>(i), kLap, false, i, 1, kBonus, kWindow, &Handed::Take, &handed);
  EXPECT_EQ(pool.GetOpenCount(), CKD_HighlightPool::kRecords);
}

}  // namespace
