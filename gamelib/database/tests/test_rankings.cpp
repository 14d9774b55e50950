// Rankings: lookups, the two orderings, copying and the walk against the
// rider list.
#include <gtest/gtest.h>

#include <vector>

#include "db_test_support.h"
#include "gamelib/database/online/CDB_OLRankingItem.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/master/DBTypes.h"

namespace {

// Checks ranking tables whose entries refer to riders of a small list, R0 to R3, that the fixture
// loads from XML before each test. Entries find their riders by key in that list, so it must be
// loaded before any entry is filled, and changing a key in it affects later loads. The tests fill
// entries by hand, then look them up, sort, copy, swap, save and load them.
class Rankings : public DbScratch {
 protected:
  void SetUp() override {
    DbScratch::SetUp();
    std::string xml = "<L>";
    for (int i = 0; i < 4; ++i) xml += "<Pilot key='R" + std::to_string(i) + "'/>";
    ASSERT_TRUE(m_riders.Load(WriteXml("DB_Pilots", xml + "</L>").c_str()));
    // Rankings are never handed a rider list; they reach it through Instance(), which therefore
    // has to be this one.
    ASSERT_EQ(CDB_PilotMng::Instance(), &m_riders);
  }
  CDB_Pilot* Rider(int i) { return m_riders.GetItem(i); }
  CDB_PilotMng m_riders;
};

TEST_F(Rankings, LookupsAndEmptyEntries) {
  CDB_Ranking r(DB::TOTAL_COMPETITORS);
  EXPECT_EQ(r.GetItem(27), nullptr);
  // 283 cut to 8 bits is 27 again, which is still past the end.
  EXPECT_EQ(r.GetItem(256 + 27), nullptr);
  EXPECT_EQ(r.GetItem(256 + 3), r.GetItem(3));  // the index is taken as 8 bits
  // Starts at 9 to show that a failed search writes 0. As 0 is also a valid position, only the
  // returned pointer tells whether the rider was found.
  uint8_t index = 9;
  EXPECT_EQ(r.FindPilot(SDB_Key("R1"), &index), nullptr);
  EXPECT_EQ(index, 0);
  r.GetItem(5)->SetPilot(Rider(1));
  EXPECT_EQ(r.FindPilot(SDB_Key("R1"), &index), r.GetItem(5));
  EXPECT_EQ(index, 5);
  EXPECT_EQ(r.GetPosition(Rider(1)), 5);
  EXPECT_EQ(r.GetPosition(Rider(2)), -1);
  // SetPilot always points into the rider list.
  CDB_Pilot copy;
  // The copy shares nothing but the key with R3, so getting the list's own R3 back shows that the
  // lookup goes by key and not by address.
  copy.m_oKey = Rider(3)->m_oKey;
  r.GetItem(0)->SetPilot(&copy);
  EXPECT_EQ(r.GetItem(0)->GetPilot(), Rider(3));
  copy.m_oKey.Set("stranger");
  r.GetItem(0)->SetPilot(&copy);
  EXPECT_EQ(r.GetItem(0)->GetPilot(), nullptr);
  EXPECT_FALSE(r.GetItem(0)->IsValid());

  CDB_RankingItem& e = *r.GetItem(1);
  e.m_fSplit1 = 30.f, e.m_fSplit2 = -1.f, e.m_fBestLap = 90.f;
  // Split 0 reads m_fSplit1 and split 2 reads the best lap; split 1 holds -1 and so counts as
  // missing.
  EXPECT_EQ(e.GetSplit(0), 30.f);
  EXPECT_EQ(e.GetSplit(2), 90.f);
  EXPECT_FALSE(e.HasSplit(1));
  EXPECT_TRUE(e.HasTime());
  e.m_fBestLap = -1.5f;  // only greater than -1 counts
  EXPECT_FALSE(e.HasTime());

  CDB_OLRankingItem online;
  online.SetPilot(Rider(0));
  EXPECT_FALSE(online.IsValid());
  // An online entry needs a result besides its rider to be valid. Pointing it at itself is enough
  // here.
  online.m_pPlayerResult = &online;
  EXPECT_TRUE(online.IsValid());
}

TEST_F(Rankings, SortsAreStableAndFollowTheRules) {
  struct Entry {
    int rider;
    float best, total;
    uint8_t laps;
  };
  struct Case {
    const char* what;
    CDB_Ranking::Comparator compare;
    std::vector<Entry> entries;
    std::vector<int> order;  // riders after sorting
  };
  // In the third case riders 2 and 3 both have 20 laps, so the smaller total, 2350 against 2400,
  // puts 3 first, and 1 follows with 19 laps. Rider 0 has the most laps, 22, but no total, and
  // goes last.
  const Case cases[] = {
      {"best laps, no times last in their order", CompareBestLap,
       {{0, 90.5f, -1, 0}, {1, -1, -1, 0}, {2, 88.f, -1, 0}, {3, -1, -1, 0}}, {2, 0, 1, 3}},
      {"equal best laps keep their order", CompareBestLap,
       {{3, 80.f, -1, 0}, {1, 80.f, -1, 0}, {2, 79.f, -1, 0}, {0, 80.f, -1, 0}}, {2, 3, 1, 0}},
      {"more laps before a smaller total; no total last", CompareRaceResult,
       {{0, -1, -1, 22}, {1, -1, 2300.f, 19}, {2, -1, 2400.f, 20}, {3, -1, 2350.f, 20}}, {3, 2, 1, 0}},
      {"without totals, more laps first", CompareRaceResult,
       {{0, -1, -1, 3}, {1, -1, -1, 5}, {2, -1, -1, 5}, {3, -1, -1, 4}}, {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    CDB_Ranking r(static_cast<uint8_t>(c.entries.size()));
    for (size_t i = 0; i < c.entries.size(); ++i) {
      CDB_RankingItem& e = *r.GetItem(i);
      e.SetPilot(Rider(c.entries[i].rider));
      e.m_fBestLap = c.entries[i].best;
      e.m_fTotalTime = c.entries[i].total;
      e.m_uLaps = c.entries[i].laps;
    }
    r.Sort(c.compare);
    std::vector<int> order;
    // Turns each entry's rider back into his number in the list, to compare with the expected
    // order.
    for (size_t i = 0; i < c.entries.size(); ++i) order.push_back(m_riders.IndexOf(r.GetItem(i)->GetPilot()));
    EXPECT_EQ(order, c.order) << c.what;
  }
  // Sorting only the first n leaves the rest.
  CDB_Ranking r(3);
  const float best[] = {3.f, 2.f, 1.f};
  for (int i = 0; i < 3; ++i) r.GetItem(i)->m_fBestLap = best[i];
  // Only 3 and 2 trade places, giving 2, 3, 1; a full sort would have brought the 1 to the front.
  r.Sort(CompareBestLap, 2);
  EXPECT_EQ(r.GetItem(0)->m_fBestLap, 2.f);
  EXPECT_EQ(r.GetItem(2)->m_fBestLap, 1.f);
}

TEST_F(Rankings, CopySwapAndWalk) {
  CDB_Ranking a(DB::TOTAL_COMPETITORS), b(DB::TOTAL_COMPETITORS);
  a.GetItem(0)->SetPilot(Rider(2));
  a.GetItem(0)->m_fBestLap = 81.f;
  a.GetItem(0)->m_bMark = true;
  a.GetItem(1)->SetPilot(Rider(0));
  a.GetItem(1)->m_uLaps = 7;
  b.CopyFrom(a);
  EXPECT_EQ(b.GetItem(0)->GetPilot(), Rider(2));
  EXPECT_TRUE(b.GetItem(0)->m_bMark);
  // The contents trade places while the entries stay where they are, so the laps of entry 1 are
  // now read from entry 0.
  SwapRankingItems(b.GetItem(0), b.GetItem(1));
  EXPECT_EQ(b.GetItem(0)->m_uLaps, 7);
  EXPECT_EQ(b.GetItem(1)->m_fBestLap, 81.f);

  std::vector<uint8_t> image(a.GetSize(0));
  uint32_t written = 0;
  ASSERT_TRUE(a.Save(0, image.data(), image.size(), &written));
  CDB_Ranking loaded(DB::TOTAL_COMPETITORS);
  // Load gets the number of bytes Save reported, not the size of the buffer.
  ASSERT_TRUE(loaded.Load(0, image.data(), written, nullptr));
  EXPECT_EQ(loaded.GetItem(0)->GetPilot(), Rider(2));
  EXPECT_EQ(loaded.GetItem(0)->m_fBestLap, 81.f);
  EXPECT_EQ(loaded.GetItem(1)->m_uLaps, 7);
  // An entry without a rider is saved too and comes back empty instead of failing the load.
  EXPECT_EQ(loaded.GetItem(2)->GetPilot(), nullptr);

  // Another size, or a rider the list lacks, fails and changes nothing.
  CDB_Ranking smaller(20);
  smaller.GetItem(0)->m_uLaps = 4;
  EXPECT_FALSE(smaller.Load(0, image.data(), written, nullptr));
  EXPECT_EQ(smaller.GetItem(0)->m_uLaps, 4);
  // Renames the rider in the list after the image was made, so the key saved for entry 0 no longer
  // matches anyone. It has to come after the loads that need him.
  Rider(2)->m_oKey.Set("gone");
  CDB_Ranking other(DB::TOTAL_COMPETITORS);
  other.GetItem(0)->SetPilot(Rider(1));
  EXPECT_FALSE(other.Load(0, image.data(), written, nullptr));
  // The entry keeps the rider it had before the refused load.
  EXPECT_EQ(other.GetItem(0)->GetPilot(), Rider(1));
}

}  // namespace
