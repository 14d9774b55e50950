// The replay page over the game's built movie: its transport drives the
// race's replay, play and pause take turns, the transport fades when left
// alone and comes back on the next press, and without a replay the page
// only quits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamelib/hud/CVOS_ZVReplay.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {

class ReplayPage : public pagetest::RacePageFixture {
 protected:
  void SetUp() override {
    pagetest::RacePageFixture::SetUp();
    if (HasFatalFailure()) return;
    race.SetRiders(4);
    CKD_RacePageContext::Get().currentPlayerIndex = 0;
  }
  CVOS_ZVReplay* OpenReplay() { return ViewOf<CVOS_ZVReplay>(Open("Menu\\replay_screen.mwf")); }
  static void Press(CVOS_ZVReplay* page, int button) {
    SKD_ZTransition t;
    std::snprintf(t.name, sizeof t.name, "BTN_%d", button);
    page->OnTransition(&t);
  }
};

TEST_F(ReplayPage, TheTransportDrivesTheReplayAndPlayAndPauseTakeTurns) {
  pageRace.replay = true;
  pageRace.followed = 0;
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->HasTransport());
  for (int b = 1; b <= 8; ++b) EXPECT_NE(page->Button(b).GetPlacedObj(), nullptr) << b;
  // Paused at first: play shows, pause does not.
  EXPECT_TRUE(page->Button(CVOS_ZVReplay::kPlay).IsActiveWish());
  EXPECT_FALSE(page->Button(CVOS_ZVReplay::kPause).IsActiveWish());
  struct Case {
    int button;
    int32_t command;  // -1: none
    bool running;
  } cases[] = {{CVOS_ZVReplay::kPlay, IKD_RacePageRace::kReplayPlay, true},
               {CVOS_ZVReplay::kSlow, IKD_RacePageRace::kReplaySlow, true},
               {CVOS_ZVReplay::kFast, IKD_RacePageRace::kReplayFast, true},
               {CVOS_ZVReplay::kPause, IKD_RacePageRace::kReplayPause, false},
               {CVOS_ZVReplay::kRestart, IKD_RacePageRace::kReplayRestart, true},
               {9, -1, true}};  // the ninth button does nothing
  for (const Case& c : cases) {
    pageRace.replayCommands.clear();
    Press(page, c.button);
    EXPECT_EQ(pageRace.replayCommands, c.command < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.command})
        << c.button;
    EXPECT_EQ(page->Button(CVOS_ZVReplay::kPause).IsActiveWish(), c.running) << c.button;
    EXPECT_EQ(page->Button(CVOS_ZVReplay::kPlay).IsActiveWish(), !c.running) << c.button;
  }
  // Cameras and riders: the camera's name and the next rider's.
  Press(page, CVOS_ZVReplay::kCamera);
  EXPECT_TRUE(hudtest::HudFixture::HasKey(page->CameraText(), "CAMERA_MODE", 1));
  pageRace.replayCamera = 20;
  Press(page, CVOS_ZVReplay::kCamera);
  EXPECT_TRUE(hudtest::HudFixture::HasKey(page->CameraText(), "CAMERA_MODE", 0));
  Press(page, CVOS_ZVReplay::kRider);
  EXPECT_EQ(pageRace.followed, 1);
  EXPECT_EQ(hudtest::HudFixture::Text(page->RiderText()), std::u16string(race.GetRiderName(1)));
  // Quit asks the flow once.
  Press(page, CVOS_ZVReplay::kQuit);
  Press(page, CVOS_ZVReplay::kQuit);
  Step();
  Step();
  EXPECT_EQ(flow.Count("QUIT_REPLAY"), 1);
}

TEST_F(ReplayPage, TheTransportFadesWhenLeftAloneAndTheNextPressOnlyBringsItBack) {
  pageRace.replay = true;
  pageRace.replayRunning = true;
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Transport().GetPlacedObj(), nullptr);
  const int16_t full = page->Transport().GetAlpha();
  for (int i = 0; i < 4 * 30; ++i) Step();  // four seconds: still there
  EXPECT_TRUE(page->IsInterfaceShown());
  EXPECT_EQ(page->Transport().GetAlpha(), full);
  for (int i = 0; i < 2 * 30; ++i) Step();  // past five, and the fade's 0.3 s
  EXPECT_FALSE(page->IsInterfaceShown());
  EXPECT_EQ(page->Transport().GetAlpha(), 0);
  const SInputMessage ok{0, CKD_ZInputMng::kOk, 0, 0};
  EXPECT_FALSE(page->OnInput(&ok));  // consumed: it only brings the transport back
  EXPECT_TRUE(page->IsInterfaceShown());
  EXPECT_EQ(page->Transport().GetAlpha(), full);
  EXPECT_EQ(page->GetIdle(), 0.0f);
  // A paused replay keeps its transport.
  pageRace.replayRunning = false;
  for (int i = 0; i < 7 * 30; ++i) Step();
  EXPECT_TRUE(page->IsInterfaceShown());
}

TEST_F(ReplayPage, WithoutAReplayThePageOnlyQuits) {
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->HasTransport());
  for (int b : {CVOS_ZVReplay::kPlay, CVOS_ZVReplay::kRestart, CVOS_ZVReplay::kCamera, CVOS_ZVReplay::kRider})
    Press(page, b);
  EXPECT_TRUE(pageRace.replayCommands.empty());
  EXPECT_EQ(pageRace.replayCamera, 0);
  Press(page, CVOS_ZVReplay::kQuit);
  Step();
  Step();
  EXPECT_EQ(flow.Count("QUIT_REPLAY"), 1);
}

}  // namespace
