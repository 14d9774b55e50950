// The two-player result: who beats whom, one winner at most, the confirm
// button on the second player's page once both are through, and confirm
// ending the race on both pages.
#include <gtest/gtest.h>

#include <cstdio>

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/pages/CVOS_ZVGOSResults.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {

SKD_RaceTimeRecord RiderRun(int32_t laps, float time, bool retired = false) {
  SKD_RaceTimeRecord t{};
  t.m_iLaps = laps;
  t.m_fRaceTime = time;
  t.m_uFinished = laps >= 3 ? 1 : 0;
  t.m_uResultFlags = retired ? SKD_RaceTimeRecord::RETIRED : 0;
  return t;
}

TEST(SplitResults, WhoBeatsWhom) {
  struct Case {
    const char* what;
    SKD_RaceTimeRecord me, other;
    bool beats;
  } cases[] = {
      {"faster", RiderRun(3, 100.0f), RiderRun(3, 101.0f), true},
      {"slower", RiderRun(3, 101.0f), RiderRun(3, 100.0f), false},
      {"a dead heat", RiderRun(3, 100.0f), RiderRun(3, 100.0f), true},
      {"the other not through", RiderRun(3, 120.0f), RiderRun(2, 80.0f), true},
      {"not through", RiderRun(2, 80.0f), RiderRun(3, 120.0f), false},
      {"retired", RiderRun(3, 90.0f, true), RiderRun(3, 120.0f), false},
      {"the other retired", RiderRun(3, 120.0f), RiderRun(3, 90.0f, true), true},
  };
  for (const Case& c : cases) EXPECT_EQ(CVOS_ZVGOSResults::Beats(c.me, c.other, 3), c.beats) << c.what;
}

class SplitResultPages : public pagetest::RacePageFixture {
 protected:
  void SetUp() override {
    pagetest::RacePageFixture::SetUp();
    if (HasFatalFailure()) return;
    race.SetRiders(2);
    race.laps = 3;
    pageRace.human = 0;
    pageRace.secondHuman = 1;
  }
  CVOS_ZVGOSResults* OpenFor(int32_t view) {
    CKD_RacePageContext::Get().currentPlayerIndex = view;
    return ViewOf<CVOS_ZVGOSResults>(Open("Menu\\go_srace_result.mwf"));
  }
};

TEST_F(SplitResultPages, OneWinnerAndTheConfirmOnceBothAreThrough) {
  // A dead heat: each would beat the other, the first page keeps the win.
  race.times[0] = RiderRun(3, 100.0f);
  race.times[1] = RiderRun(2, 70.0f);
  auto* first = OpenFor(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->HasWon());
  EXPECT_TRUE(hudtest::HudFixture::HasKey(first->Result(), "PRE_SUMMARY", 4));
  race.times[1] = RiderRun(3, 100.0f);
  auto* second = OpenFor(1);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->HasWon());
  EXPECT_TRUE(hudtest::HudFixture::HasKey(second->Result(), "PRE_SUMMARY", 5));
  // The race ends: only the second player's page offers the confirm.
  race.NotifyListeners(200, 0);
  Step();
  EXPECT_FALSE(first->IsConfirmShown());
  EXPECT_TRUE(second->IsConfirmShown());
  EXPECT_TRUE(second->Confirm().IsActiveWish());
  SKD_ZTransition confirm;
  std::snprintf(confirm.name, sizeof confirm.name, "PCBTN_CONFIRM");
  EXPECT_EQ(second->OnTransition(&confirm), 0);
  Step();
  Step();
  EXPECT_EQ(flow.Count("END_RACE"), 2);
}

TEST_F(SplitResultPages, TheConfirmWaitsForThePlayerStillRiding) {
  race.times[0] = RiderRun(3, 100.0f);
  race.times[1] = RiderRun(1, 40.0f);
  OpenFor(0);
  auto* second = OpenFor(1);
  ASSERT_NE(second, nullptr);
  race.NotifyListeners(200, 0);
  Step();
  EXPECT_FALSE(second->IsConfirmShown());
  // The second player takes the flag: a finished vehicle counts.
  race.times[1].m_uFinished = 1;
  race.Send(201, 1);
  Step();
  EXPECT_TRUE(second->IsConfirmShown());
}

}  // namespace
