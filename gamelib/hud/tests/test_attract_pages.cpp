// The attract demo's pages over the game's built movies: the start page
// starts the demo's run as it opens and ends the demo once for each way a
// player shows up; the overprint's standings box follows the camera's rider.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/hud/pages/CVOS_ZVAttract.h"
#include "gamelib/hud/overprints/CVOS_ZVGOAttract.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "libs/plyxplayer/ZInputMng.h"

namespace {

class AttractPages : public pagetest::RacePageFixture {
 protected:
  void SetUp() override {
    pagetest::RacePageFixture::SetUp();
    if (HasFatalFailure()) return;
    CKD_RacePageContext::Get().input = &input;
    files.overprint = "Menu\\GO_Attract.mwf";
    race.SetRiders(6);
  }
  void TearDown() override {
    CKD_RacePageContext::Get().input = nullptr;
    pagetest::RacePageFixture::TearDown();
  }
  pagetest::FakeInput input;
};

TEST_F(AttractPages, TheDemoRunStartsAsThePageOpensAndEndsOnceForEachWayAPlayerShowsUp) {
  enum ECause { kOk, kStart, kPadPulled, kIdle, kBackPressed };
  struct Case {
    ECause cause;
    bool ends;
  } cases[] = {{kOk, true}, {kStart, true}, {kPadPulled, true}, {kIdle, true}, {kBackPressed, false}};
  for (const Case& c : cases) {
    input.connected = true;
    flow.raised.clear();
    pageRace.demoRuns = 0;
    pageRace.state = IKD_RacePageRace::kStateStarting;
    const int id = Open("Menu\\attract_mode.mwf");
    auto* page = ViewOf<CVOS_ZVAttract>(id);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(ViewOf<CVOS_ZVGOAttract>(page->GetOverprintId(0)), nullptr);
    // The page starts the demo's run as it opens, once: the race counts
    // down from its grid with no grid page and no start signal to wait for.
    EXPECT_TRUE(page->IsRunStarted()) << c.cause;
    EXPECT_EQ(pageRace.demoRuns, 1) << c.cause;
    EXPECT_EQ(pageRace.state, IKD_RacePageRace::kStateCountdown1) << c.cause;
    Step();
    Step();
    EXPECT_EQ(pageRace.demoRuns, 1) << c.cause;
    for (int t = IKD_RacePageRace::kTriggerSkipPrestartGrid; t <= IKD_RacePageRace::kTriggerGoSignal; ++t)
      EXPECT_EQ(pageRace.triggers[t], 0) << c.cause << " trigger " << t;
    pageRace.state = IKD_RacePageRace::kStateRacing;
    switch (c.cause) {
      case kOk:
      case kStart:
      case kBackPressed: {
        const SInputMessage press{0, static_cast<uint8_t>(c.cause == kOk ? CVOS_ZVAttract::kOkButton
                                                          : c.cause == kStart ? CVOS_ZVAttract::kStartButton
                                                                              : 23),
                                  0, 0};
        page->OnInput(&press);
        page->OnInput(&press);  // a second press asks nothing more
        break;
      }
      case kPadPulled:
        input.connected = false;
        break;
      case kIdle:
        for (int s = 0; s <= 180; ++s) Step(1.0f);
        break;
    }
    Step();
    Step();
    EXPECT_EQ(page->IsDemoEnded(), c.ends) << c.cause;
    EXPECT_EQ(flow.Count("ENDRACE"), c.ends ? 1 : 0) << c.cause;
    m_player->UnloadAll();
    Step();
  }
}

TEST(AttractStandings, TheBoxShowsThePlaceBeforeAndAfterTheRider) {
  struct Case {
    int32_t place, count, first;
  } cases[] = {{0, 10, 0}, {1, 10, 0}, {5, 10, 4}, {9, 10, 7}, {1, 2, 0}, {0, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CVOS_ZVGOAttract::FirstPlaceShown(c.place, c.count), c.first) << c.place << "/" << c.count;
}

TEST_F(AttractPages, TheStandingsBoxFollowsTheCamerasRider) {
  files.overprint = nullptr;
  CKD_RacePageContext::Get().currentPlayerIndex = 0;
  race.laps = 4;
  auto* hud = ViewOf<CVOS_ZVGOAttract>(Open("Menu\\GO_Attract.mwf"));
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hudtest::HudFixture::Text(hud->LapTotal()), u"4");
  for (int i = 0; i < CVOS_ZVGOAttract::kRows; ++i) {
    ASSERT_NE(hud->Row(i).GetPlacedObj(), nullptr) << i;
    EXPECT_TRUE(hud->Row(i).IsFilled()) << i;
    EXPECT_EQ(hudtest::HudFixture::Text(hud->Row(i).Position()), std::u16string(1, char16_t(u'1' + i)));
  }
  // The camera follows the last rider: the box shows the last three places
  // after the next refresh.
  pageRace.followed = race.GetVehicleAtPosition(5);
  for (int s = 0; s < 6 * 30; ++s) Step();
  EXPECT_EQ(hudtest::HudFixture::Text(hud->Row(0).Position()), u"4");
  EXPECT_EQ(hudtest::HudFixture::Text(hud->Row(2).Position()), u"6");
  EXPECT_EQ(hudtest::HudFixture::Text(hud->Row(2).Rider()), std::u16string(race.GetRiderName(pageRace.followed)));
}

}  // namespace
