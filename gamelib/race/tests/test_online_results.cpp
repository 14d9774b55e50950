// The online race's final results list: what it keeps of a peer's list, its
// bounds, and the online race kind reading it at the race's end.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/race/CKD_OnlineResultList.h"

namespace {

// The second id is always the first plus 100, so one number gives a matching pair, and the best
// time is a quarter of the race time, so a mix-up of the two fields shows.
SKD_OnlineResult Result(uint32_t id, int32_t position, float time) {
  SKD_OnlineResult r;
  r.m_auIds[0] = id;
  r.m_auIds[1] = id + 100;
  r.m_iPosition = position;
  r.m_fRaceTime = time;
  r.m_fBestTime = time / 4.0f;
  return r;
}

TEST(OnlineResultList, KeepsAtMostAMatchOfResults) {
  std::vector<SKD_OnlineResult> many;
  // Fourteen is two more than the list keeps; ids run from 1 to 14, clear of the 99 used below as
  // a marker.
  for (int i = 0; i < 14; ++i) many.push_back(Result(static_cast<uint32_t>(i + 1), i, 200.0f + i));
  struct Case {
    const char* what;
    const SKD_OnlineResult* list;
    int32_t count;
    int32_t kept;
  } cases[] = {
      {"null list", nullptr, 3, 0},      {"negative count", many.data(), -1, 0}, {"none", many.data(), 0, 0},
      {"five", many.data(), 5, 5},       {"fourteen", many.data(), 14, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKD_OnlineResultList list;
    list.SetResults(many.data(), 2);  // what was there before goes
    EXPECT_EQ(list.SetResults(c.list, c.count), c.kept);
    EXPECT_EQ(list.GetResultCount(), c.kept);
    SKD_OnlineResult out = Result(99, 99, 1.0f);
    // The kept count is one past the last valid index. Where it is 0, this also proves the two
    // earlier results are gone.
    EXPECT_FALSE(list.GetResult(c.kept, &out));
    EXPECT_FALSE(list.GetResult(-1, &out));
    // A refused read must leave the caller's result untouched.
    EXPECT_EQ(out.m_auIds[0], 99u);
    EXPECT_FALSE(list.GetResult(0, nullptr));
    for (int32_t i = 0; i < c.kept; ++i) {
      ASSERT_TRUE(list.GetResult(i, &out));
      // Results are kept from the front in order: of fourteen, ids 1 to 12 stay.
      EXPECT_EQ(out.m_auIds[0], many[static_cast<size_t>(i)].m_auIds[0]);
    }
  }
}

TEST(OnlineResultList, TheOnlineRaceKindReadsTheInstalledList) {
  CDB_OLQuickRace kind;
  // The last two arguments equal the id pair Result(1, ...) builds, 1 and 101, which ties a result
  // to its player.
  kind.SetPlayer(0, u"LOCAL", nullptr, nullptr, 0, true, 1, 101);
  kind.SetPlayer(1, u"PEER", nullptr, nullptr, 0, false, 2, 102);
  kind.SetPlayerCount(2);
  {
    CKD_OnlineResultList list;
    // The peer in slot 1 comes first, so results left in slot order would fail below.
    const SKD_OnlineResult results[] = {Result(2, 0, 300.0f), Result(1, 1, 310.0f)};
    list.SetResults(results, 2);
    list.Install();
    EXPECT_EQ(KD_GetOnlineResults(), &list);
    // Must run while the list is still installed; the entries are checked after it is destroyed,
    // so they can't depend on it.
    kind.OnRaceEnd(false);
  }
  EXPECT_EQ(KD_GetOnlineResults(), nullptr);  // gone with the list
  ASSERT_EQ(kind.GetResultCount(), 2);
  EXPECT_EQ(kind.GetRaceResultEntry(0)->m_pPlayerResult, kind.GetPlayer(1));
  EXPECT_EQ(kind.GetRaceResultEntry(0)->m_fTotalTime, 300.0f);
  EXPECT_EQ(kind.GetRaceResultEntry(1)->m_pPlayerResult, kind.GetPlayer(0));
  EXPECT_EQ(kind.GetRaceResultEntry(1)->m_fBestLap, 310.0f / 4.0f);
}

}  // namespace
