// The race pages over the game's built movies: the in-race factory's
// table, the starting grid driving the race's start, the start page's
// overprint and its swap for the end of race, the quick race's HUD and the
// layouts' draw switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamelib/hud/pages/CKD_GameMain.h"
#include "gamelib/hud/overprints/CKD_Layout.h"
#include "gamelib/hud/overprints/CKD_OverprintAction.h"
#include "gamelib/hud/pages/CKD_ZVGOChangeScene.h"
#include "gamelib/hud/overprints/CKD_ZVGOGaugeDynamicRPM.h"
#include "gamelib/hud/overprints/CKD_ZVGOQuickRace.h"
#include "gamelib/hud/pages/CKD_ZVGOStartingGrid.h"
#include "gamelib/hud/pages/CVOS_ZVEndRace.h"
#include "gamelib/hud/pages/CVOS_ZVGOStopStart.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZShape.h"
#include "libs/plyxplayer/ZShapeRecord.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/tests/MenuInputFake.h"
#include "libs/plyxplayer/tests/DisplayListProbe.h"
#include "orv/Memory.h"

namespace {

using pagetest::RacePageFixture;

TEST(RaceViewFactory, EveryPrefixSelectsItsPageClass) {
  struct Case {
    const char* name;
    const char* page;
  } cases[] = {
      {"Menu\\Starting_Grid.mwf", "CKD_ZVGOStartingGrid"},
      {"MENU\\STARTING_GRID.MWF", "CKD_ZVGOStartingGrid"},  // case ignored
      {"Menu\\GO_StopStart.mwf", "CVOS_ZVGOStopStart"},
      {"Menu\\attract_mode.mwf", "CVOS_ZVAttract"},
      {"Menu\\SC_OverPrint_qr.mwf", "CKD_ZVGOQuickRace"},
      {"Menu\\ol_sc_overprint_qr.mwf", "CKD_ZVGOQuickRace"},  // the online race's
      {"Menu\\sc_overprint_tattack.mwf", "CKD_ZVGOVsClock"},
      {"Menu\\sc_overprint_tattack_mp.mwf", "CKD_ZVGOVsClock"},
      {"Menu\\SC_OverPrint_qual.mwf", "CKD_ZVGOQualifications"},
      {"Menu\\SC_OverPrint_free.mwf", "CKD_ZVGOQualifications"},
      {"Menu\\ol_sc_overprint_qual.mwf", "CKD_ZVGOQualifications"},  // the online qualifying's
      {"Menu\\SC_OverPrint_spole.mwf", "CKD_ZVGOSuperpole"},
      {"Menu\\SC_ch_time.mwf", "CKD_ZVGO_Challenge_Time"},
      {"Menu\\SC_ch_acrob.mwf", "CKD_ZVGO_Challenge_Acrob"},
      {"Menu\\SC_ch_accbrake.mwf", "CKD_ZVGO_Challenge_AccBrake"},
      {"Menu\\sc_orbit.mwf", "CKD_ZVOrbit"},
      {"Menu\\GO_Attract.mwf", "CVOS_ZVGOAttract"},
      {"Menu\\sc_change.mwf", "CKD_ZVGOChangeScene"},
      {"Menu\\sc_change_mp.mwf", "CKD_ZVGOChangeScene"},
      {"Menu\\rpm_gauge_mp.mwf", "CKD_ZVGOGaugeDynamicRPM"},
      {"Menu\\rpm_gauge.mwf", "CKD_ZVGOGaugeDynamicRPM"},
      {"Menu\\rpm_sport600.mwf", "CKD_ZVGOGaugeDynamicRPM"},  // any "Menu\rpm_"
      {"Menu\\end_race.mwf", "CVOS_ZVEndRace"},
      {"Menu\\ch_result_challenge.mwf", "CKD_ZVEndRaceChallenge"},
      {"Menu\\go_srace_result.mwf", "CVOS_ZVGOSResults"},
      {"Menu\\race_result.mwf", "CVOS_ZVInGameRaceResults"},
      // The dot after "result" does not match the underscore.
      {"Menu\\race_result_qual.mwf", "CVOS_ZVInGameResultsQual"},
      {"Menu\\high_lights.mwf", "CVOS_ZVHighlights"},
      {"Menu\\pre_starting_grid.mwf", "CKD_PrestartingGrid"},
      {"Menu\\race_result_spole.mwf", "CVOS_ZVInGameResultsSPole"},  // handed on by the front end
      {"Menu\\replay_screen.mwf", "CVOS_ZVReplay"},  // handed on by the front end
      {"Menu\\box_telemetry_data.mwf", "CVOS_ZVTelemetryData"},  // handed on by the front end
      {"Menu\\main_menu.mwf", ""},
      {"Menu\\Starting_Grid", ""},  // shorter than the prefix
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(RaceViewTable::ClassFor(c.name)), c.page) << c.name;
  EXPECT_STREQ(RaceViewTable::ClassFor(nullptr), "");
  // Every row is reachable: no earlier row hides a later one's own name.
  for (int row = 1; row <= RaceViewTable::RowCount(); ++row) {
    const std::string name = std::string(RaceViewTable::RowPrefix(row)) + "x";
    EXPECT_STREQ(RaceViewTable::ClassFor(name.c_str()), RaceViewTable::RowClass(row)) << name;
  }
  // Every row makes its page; unknown names answer null.
  for (int row = 1; row <= RaceViewTable::RowCount(); ++row) EXPECT_TRUE(RaceViewTable::RowBuilt(row)) << row;
  EXPECT_EQ(CreateRaceView(nullptr, "Menu\\main_menu.mwf"), nullptr);
  EXPECT_EQ(CreateRaceView(nullptr, nullptr), nullptr);
}

class RacePages : public RacePageFixture {
 protected:
  // Steps the menus until the condition holds, at most `seconds` of movie time.
  template <class F>
  bool StepUntil(F done, float seconds = 10.0f) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 30.0f) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  // The starting grid opened over a race at its start and run until its
  // show gives the go signal; null when it does not. `id` is its movie.
  CKD_ZVGOStartingGrid* OpenGridToTheGo(int* id) {
    race.SetRiders(20);
    pageRace.state = IKD_RacePageRace::kStateStarting;
    *id = Open("Menu\\Starting_Grid.mwf");
    auto* grid = ViewOf<CKD_ZVGOStartingGrid>(*id);
    if (!grid) return nullptr;
    pageRace.state = IKD_RacePageRace::kStateGridPlaces;
    return StepUntil([&] { return pageRace.triggers[IKD_RacePageRace::kTriggerGoSignal] > 0; }) ? grid : nullptr;
  }
  // Every page gone, ready for the next start.
  void CloseGrid() {
    m_player->UnloadAll();
    Step();
    pageRace.triggers[IKD_RacePageRace::kTriggerGoSignal] = 0;
  }
  // Menu pads for the pages that read them; a test attaches them.
  void AttachPads() {
    menuInput.SetSource(&pads);
    m_player->SetInputMng(&menuInput);
    menuInput.OnEvent(nullptr, 0, 0);
  }

  plyxtest::FakeMenuInput pads;
  CKD_ZInputMng menuInput;
};

TEST_F(RacePages, TheStartingGridOpensTheGridAndGivesTheGoSignal) {
  race.SetRiders(20);
  const int id = Open("Menu\\Starting_Grid.mwf");
  auto* grid = ViewOf<CKD_ZVGOStartingGrid>(id);
  ASSERT_NE(grid, nullptr);
  // Opened while the race still shows its pre-start grid: nothing yet.
  EXPECT_EQ(pageRace.triggers[IKD_RacePageRace::kTriggerGridViewOpened], 0);
  // The race camera turns to its default view for the page's show.
  EXPECT_EQ(pageRace.cameras, std::vector<std::string>{"default"});
  // The overprint the page loaded waits for the end of the show.
  EXPECT_NE(grid->GetOverprintId(0), 0);
  EXPECT_EQ(CKD_Layout_EnableDrawThreadsync::GetCounter(), 0);
  // The race comes to wait for the grid page: the open page answers.
  pageRace.state = IKD_RacePageRace::kStateGridPage;
  Step();
  EXPECT_GE(pageRace.triggers[IKD_RacePageRace::kTriggerGridViewOpened], 1);
  // 20 riders fill rows 1 to 20; rows 21 to 27 stay empty and inactive.
  for (int i = 0; i < CKD_ZVGOStartingGrid::kRows; ++i) {
    EXPECT_EQ(grid->Row(i).IsFilled(), i < 20) << i;
    EXPECT_EQ(grid->Row(i).IsActiveWish(), i < 20) << i;
  }
  EXPECT_EQ(hudtest::HudFixture::Text(grid->Row(3).Rider()), u"Rider D");
  // The skip button counts only from "FRM_BTN" on.
  EXPECT_TRUE(StepUntil([&] { return grid->IsButtonPhase(); }));
  // Riders in place: the show starts; its end gives the go signal and
  // lets the overprint draw again.
  pageRace.state = IKD_RacePageRace::kStateOnGrid;
  Step();
  EXPECT_TRUE(grid->IsShown());
  EXPECT_EQ(pageRace.cameras, std::vector<std::string>{"default"});
  EXPECT_TRUE(StepUntil([&] { return pageRace.triggers[IKD_RacePageRace::kTriggerGoSignal] > 0; }));
  EXPECT_EQ(CKD_Layout_EnableDrawThreadsync::GetCounter(), 1);
  // The show's end gives the race its in-game view, before the lights.
  EXPECT_EQ(pageRace.cameras, (std::vector<std::string>{"default", "race"}));
  // The lights follow the countdown, once each.
  pageRace.state = IKD_RacePageRace::kStateCountdown2;
  Step();
  EXPECT_TRUE(grid->LightsSent());
  EXPECT_FALSE(grid->GoSent());
  pageRace.state = IKD_RacePageRace::kStateRacing;
  Step();
  EXPECT_TRUE(grid->GoSent());
  EXPECT_EQ(pageRace.triggers[IKD_RacePageRace::kTriggerGoSignal], 1);
  // A restart from the grid: the page answers again and gives a new go.
  for (int32_t state : {IKD_RacePageRace::kStateGridPage, IKD_RacePageRace::kStateGridPlaces,
                        IKD_RacePageRace::kStateOnGrid}) {
    pageRace.state = state;
    Step();
  }
  EXPECT_EQ(pageRace.triggers[IKD_RacePageRace::kTriggerGoSignal], 2);
  pageRace.state = IKD_RacePageRace::kStateRacing;
  Step();
  EXPECT_TRUE(grid->GoSent());
}

// The show's end can give the go signal while the riders still walk to
// their places; the race then passes its grid state, and maybe its first
// countdown, between two of the page's frames. The lights still go red,
// then green.
TEST_F(RacePages, TheLightsFollowARaceThatPassedItsGridBetweenTwoFrames) {
  const struct {
    const char* name;
    std::vector<int32_t> seen;  // the states the page's frames fall on after the grid
  } cases[] = {
      {"countdown", {IKD_RacePageRace::kStateCountdown1, IKD_RacePageRace::kStateCountdown2,
                     IKD_RacePageRace::kStateRacing}},
      {"second countdown", {IKD_RacePageRace::kStateCountdown2, IKD_RacePageRace::kStateRacing}},
      {"started", {IKD_RacePageRace::kStateRacing}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int id = 0;
    auto* grid = OpenGridToTheGo(&id);
    ASSERT_NE(grid, nullptr);
    for (int32_t state : c.seen) {
      pageRace.state = state;
      Step();
      EXPECT_TRUE(grid->IsShown()) << state;
      EXPECT_EQ(grid->LightsSent(), state >= IKD_RacePageRace::kStateCountdown2) << state;
      EXPECT_EQ(grid->GoSent(), state == IKD_RacePageRace::kStateRacing) << state;
    }
    CloseGrid();
  }
}

// The game runs faster than the page's movie: a press held for one game
// frame, whichever frame of the movie's it falls in, skips the wait for
// the riders; one made while the race is paused does not.
TEST_F(RacePages, OnePressOfOneGameFrameSkipsTheGridWait) {
  AttachPads();
  constexpr float kFastFrame = 1.0f / 240.0f;
  const struct {
    int framesBefore;  // fast game frames between the button phase and the press
    bool paused;
    bool skips;
  } cases[] = {{0, false, true}, {1, false, true}, {2, false, true}, {3, false, true}, {4, false, true},
               {5, false, true}, {6, false, true}, {7, false, true}, {3, true, false}};
  for (const auto& c : cases) {
    pageRace.state = IKD_RacePageRace::kStateGridPage;
    pageRace.triggers[IKD_RacePageRace::kTriggerSkipGridWait] = 0;
    const int id = Open("Menu\\Starting_Grid.mwf");
    auto* grid = ViewOf<CKD_ZVGOStartingGrid>(id);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(StepUntil([&] { return grid->IsButtonPhase(); }));
    pageRace.state = IKD_RacePageRace::kStateGridPlaces;
    for (int i = 0; i < c.framesBefore; ++i) Step(kFastFrame);
    race.paused = c.paused;
    pads.Set(0, CKD_ZInputMng::kOk, 127);
    Step(kFastFrame);
    pads.Set(0, CKD_ZInputMng::kOk, 0);
    for (int i = 0; i < 16; ++i) Step(kFastFrame);  // movie frames still within the pause
    race.paused = false;
    const bool skipped = StepUntil([&] { return pageRace.triggers[IKD_RacePageRace::kTriggerSkipGridWait] > 0; }, 1.0f);
    EXPECT_EQ(skipped, c.skips) << c.framesBefore << (c.paused ? " paused" : "");
    EXPECT_FALSE(grid->IsShown());
    m_player->Unload(id);
    Step();
  }
}

TEST_F(RacePages, ARaceOfMoreThanTwentySevenFillsOnlyTheRows) {
  race.SetRiders(hudtest::FakeRace::kMaxVehicles);
  race.count = 40;  // a race reporting more than it may hold
  const int id = Open("Menu\\Starting_Grid.mwf");
  auto* grid = ViewOf<CKD_ZVGOStartingGrid>(id);
  ASSERT_NE(grid, nullptr);
  for (int i = 0; i < CKD_ZVGOStartingGrid::kRows; ++i) EXPECT_TRUE(grid->Row(i).IsFilled()) << i;
  race.count = 4;
}

TEST_F(RacePages, TheStartPageSwapsTheOverprintForTheEndOfRaceOnce) {
  const int id = Open("Menu\\Starting_Grid.mwf");
  auto* page = ViewOf<CKD_GameMain>(id);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetPlayerViewCount(), 1);
  const int overprint = page->GetOverprintId(0);
  ASSERT_NE(ViewOf<CKD_ZVGOQuickRace>(overprint), nullptr);
  EXPECT_EQ(page->GetOverprintId(1), 0);
  // One offline player: the own rider's finish waits for the race's end.
  race.NotifyListeners(201, pageRace.human);
  EXPECT_EQ(page->GetOverprintId(0), overprint);
  // Another sender's notification is nobody's business.
  hudtest::FakeRace other;
  page->OnEvent(&other, 200, 0);
  EXPECT_FALSE(page->IsEnded(0));
  race.NotifyListeners(200, 0);
  Step();
  EXPECT_TRUE(page->IsEnded(0));
  const int end = page->GetOverprintId(0);
  ASSERT_NE(ViewOf<CVOS_ZVEndRace>(end), nullptr);
  EXPECT_EQ(m_player->GetFlashFile(overprint), nullptr);
  race.NotifyListeners(200, 0);
  EXPECT_EQ(page->GetOverprintId(0), end);
}

// On a 4:3 display the race's pages show the middle 960 units of their
// 1280 (stage x 160 at the screen's left edge), as the menus do, and on a
// wide one the whole page: the overprint and the end of the race alike.
TEST_F(RacePages, OnA43DisplayTheRacePagesShowTheirMiddle) {
  for (const auto& [width, left] : {std::make_pair(960.0f, 160.0f), std::make_pair(1280.0f, 0.0f)}) {
    SCOPED_TRACE(width);
    CKD_ZDisplayList::SetMenuScreenSize(width, 720);
    const int id = Open("Menu\\Starting_Grid.mwf");
    auto* page = ViewOf<CKD_GameMain>(id);
    ASSERT_NE(page, nullptr);
    CKD_ZFlashFile* overprint = m_player->GetFlashFile(page->GetOverprintId(0));
    ASSERT_NE(overprint, nullptr);
    EXPECT_FLOAT_EQ(overprint->GetDisplayList()->GetWorldMatrix().m[3][0], -left) << "the overprint";
    race.NotifyListeners(200, 0);
    Step();
    CKD_ZFlashFile* end = m_player->GetFlashFile(page->GetOverprintId(0));
    ASSERT_NE(end, nullptr);
    EXPECT_FLOAT_EQ(end->GetDisplayList()->GetWorldMatrix().m[3][0], -left) << "the end of the race";
    m_player->UnloadAll();
    Step();
  }
  CKD_ZDisplayList::SetMenuScreenSize(1280, 720);
}

TEST_F(RacePages, WithoutAnOverprintTheStartPageHasNoViews) {
  files.overprint = nullptr;
  const int id = Open("Menu\\Starting_Grid.mwf");
  auto* page = ViewOf<CKD_GameMain>(id);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetPlayerViewCount(), 0);
  race.NotifyListeners(200, 0);
  EXPECT_FALSE(page->IsEnded(0));
  EXPECT_EQ(page->GetOverprintId(0), 0);
}

// The race (and the link the pages listen to) may go before its pages:
// closing them then touches nothing of it.
TEST_F(RacePages, PagesClosedAfterTheirRaceLeaveItAlone) {
  auto* gone = new hudtest::FakeRace(6);
  pagetest::FakePageRace goneRace(gone);
  CKD_RacePageContext::Get().race = &goneRace;
  const int id = Open("Menu\\Starting_Grid.mwf");
  auto* page = ViewOf<CKD_GameMain>(id);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetOverprintId(0), 0);
  CKD_RacePageContext::Get().race = nullptr;
  delete gone;
  Step();
  m_player->UnloadAll();
  Step();
  EXPECT_EQ(m_player->GetFlashFile(id), nullptr);
}

TEST_F(RacePages, APauseSuspendsTheStartPageAndExitGivesItsInputBack) {
  const int id = Open("Menu\\Starting_Grid.mwf");
  auto* page = ViewOf<CKD_GameMain>(id);
  ASSERT_NE(page, nullptr);
  CKD_ZNavigationMng* navigation = m_player->GetFlashFile(id)->GetNavigation();
  ASSERT_NE(navigation, nullptr);
  navigation->SetInputEnabled(true);
  race.NotifyListeners(212, 0);
  EXPECT_FALSE(navigation->IsInputEnabled());
  SKD_ZTransition exitCommand;
  ASSERT_TRUE(exitCommand.Set("exit", 100, nullptr));
  EXPECT_EQ(page->OnTransition(&exitCommand), 2);
  EXPECT_TRUE(navigation->IsInputEnabled());
  race.paused = true;
  EXPECT_FALSE(page->PreFrame(0.0f));
  race.paused = false;
  EXPECT_TRUE(page->PreFrame(0.0f));
}

TEST_F(RacePages, TheQuickRaceHudBindsItsGadgetsAndFollowsTheTimingOption) {
  race.SetRiders(6);
  race.laps = 5;
  const int id = Open("Menu\\Starting_Grid.mwf");
  auto* page = ViewOf<CKD_GameMain>(id);
  ASSERT_NE(page, nullptr);
  auto* hud = ViewOf<CKD_ZVGOQuickRace>(page->GetOverprintId(0));
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->GetPlayerIndex(), 0);
  EXPECT_EQ(hud->GetPlayerVehicle(), race.GetVehicle(0));
  EXPECT_NE(hud->Position().GetPlacedObj(), nullptr);
  EXPECT_NE(hud->LapCount().GetPlacedObj(), nullptr);
  EXPECT_NE(hud->CurrentLap().GetPlacedObj(), nullptr);
  EXPECT_NE(hud->BestLap().GetPlacedObj(), nullptr);
  EXPECT_NE(hud->TrackMap().GetPlacedObj(), nullptr);
  EXPECT_NE(hud->TopLeftBox().GetPlacedObj(), nullptr);
  EXPECT_TRUE(hud->CurrentLap().IsActiveWish());
  m_options->m_oVideo.m_abSwitches[kHudTiming] = false;
  OptionsChanged();
  EXPECT_FALSE(hud->CurrentLap().IsActiveWish());
  EXPECT_FALSE(hud->BestLap().IsActiveWish());
  // A rider down hides the HUD.
  race.vehicles[0].state.fallContact = true;
  Step();
  EXPECT_TRUE(hud->IsFallen());
  EXPECT_FALSE(hud->PreFrame(0.0f));
}

TEST_F(RacePages, ALayoutDrawsOnlyWhileTheDrawCopyIsAboveZero) {
  files.overprint = nullptr;
  CKD_RacePageContext::Get().currentPlayerIndex = 0;
  const int id = Open("Menu\\SC_OverPrint_qr.mwf");
  auto* hud = ViewOf<CKD_ZVGOQuickRace>(id);
  ASSERT_NE(hud, nullptr);
  struct Case {
    int counter;
    bool drawn;
  } cases[] = {{1, true}, {0, false}, {-1, false}, {2, true}};
  for (const Case& c : cases) {
    CKD_Layout_EnableDrawThreadsync::SetCounter(c.counter);
    Step();
    Render();
    EXPECT_EQ(hud->PreFrame(0.0f), c.drawn) << c.counter;
    EXPECT_EQ(rec_->CallsStartingWith("Draw").empty(), !c.drawn) << c.counter;
  }
}

TEST(OverprintAction, APressRepeatsAfterAHoldAndAHeldStartIsIgnored) {
  pagetest::FakeInput input;
  CKD_OverprintAction action("CAMERA_CYCLE");
  // Held while the page opens: nothing until let go and pressed again.
  input.cycle = 200;
  action.Open(&input, 0);
  const float dt = 0.01f;
  for (int i = 0; i < 30; ++i) EXPECT_EQ(action.Poll(&input, 0, dt), CKD_OverprintAction::kNone);
  input.cycle = 0;
  EXPECT_EQ(action.Poll(&input, 0, dt), CKD_OverprintAction::kNone);
  // Pressed for a second: the press, a first repeat after 0.15 s, then one
  // every 0.05 s; one release at the end. 32 is not pressed.
  std::vector<float> repeats;
  input.cycle = 33;
  EXPECT_EQ(action.Poll(&input, 0, dt), CKD_OverprintAction::kPress);
  for (int i = 1; i < 100; ++i)
    if (action.Poll(&input, 0, dt) == CKD_OverprintAction::kRepeat) repeats.push_back(i * dt);
  ASSERT_GE(repeats.size(), 15u);
  EXPECT_NEAR(repeats[0], 0.15f, 0.015f);
  for (size_t i = 1; i < repeats.size(); ++i) EXPECT_NEAR(repeats[i] - repeats[i - 1], 0.05f, 0.015f);
  input.cycle = 32;
  EXPECT_EQ(action.Poll(&input, 0, dt), CKD_OverprintAction::kRelease);
  EXPECT_EQ(action.Poll(&input, 0, dt), CKD_OverprintAction::kNone);
  // A missing action never acts.
  CKD_OverprintAction none("CAMERA_CYCLE");
  none.Open(&input, 1);
  EXPECT_EQ(none.Poll(&input, 1, dt), CKD_OverprintAction::kNone);
}

TEST_F(RacePages, TheOverprintsButtonsPauseAndTurnTheCameras) {
  pagetest::FakeInput input;
  CKD_RacePageContext::Get().input = &input;
  files.overprint = nullptr;
  const int id = Open("Menu\\SC_OverPrint_qr.mwf");
  auto* hud = ViewOf<CKD_ZVGOQuickRace>(id);
  ASSERT_NE(hud, nullptr);
  auto optionsAsked = [&] { return flow.Count("OPTIONS") > 0; };
  // While the race is paused only the pause button counts.
  race.paused = true;
  input.cycle = 100;
  Step();
  EXPECT_EQ(pageRace.viewChanges, 0);
  race.paused = false;
  input.cycle = 0;
  Step();
  struct Case {
    bool fallen;
    int changes;
  } cases[] = {{false, 1}, {true, 0}};
  for (const Case& c : cases) {
    pageRace.viewChanges = 0;
    race.vehicles[0].state.fallContact = c.fallen;
    input.cycle = 100;
    Step();
    input.cycle = 0;
    Step();
    EXPECT_EQ(pageRace.viewChanges, c.changes) << c.fallen;
  }
  race.vehicles[0].state.fallContact = false;
  input.back = 100;
  Step();
  EXPECT_TRUE(pageRace.lookBack);
  input.back = 0;
  Step();
  EXPECT_FALSE(pageRace.lookBack);
  // The pause button opens the pause menu for its player.
  EXPECT_FALSE(optionsAsked());
  input.pause = 100;
  Step();
  EXPECT_TRUE(optionsAsked());
  EXPECT_EQ(CKD_RacePageContext::Get().pauseOwner, 0);
}

TEST_F(RacePages, APadPulledOutOpensThePauseMenu) {
  pagetest::FakeInput input;
  CKD_RacePageContext::Get().input = &input;
  files.overprint = nullptr;
  const int id = Open("Menu\\SC_OverPrint_qr.mwf");
  ASSERT_NE(ViewOf<CKD_ZVGOQuickRace>(id), nullptr);
  EXPECT_EQ(flow.Count("OPTIONS"), 0);
  input.connected = false;
  Step();
  EXPECT_EQ(flow.Count("OPTIONS"), 1);
  EXPECT_EQ(CKD_RacePageContext::Get().pauseOwner, -1);  // not a split race
}

TEST_F(RacePages, TheRevCounterLightsItsSegmentsFromTheirNames) {
  files.gauge = "Menu\\rpm_gauge.mwf";
  const int id = Open("Menu\\Starting_Grid.mwf");
  auto* hud = ViewOf<CKD_ZVGOQuickRace>(ViewOf<CKD_GameMain>(id)->GetOverprintId(0));
  ASSERT_NE(hud, nullptr);
  CKD_ZVGOGaugeDynamicRPM* gauge = hud->GetGauge();
  ASSERT_NE(gauge, nullptr);
  ASSERT_EQ(gauge->GetSegmentCount(), 14);
  EXPECT_FLOAT_EQ(gauge->GetThreshold(0), 1000.0f);
  EXPECT_FLOAT_EQ(gauge->GetThreshold(13), 14000.0f);
  struct Case {
    float rpm;
    int lit;
    bool shift;
  } cases[] = {{0, 0, false},      {999, 0, false},     {1000, 1, false},   {5050, 5, false},
               {13499, 13, false}, {13500, 13, true},   {14000, 14, true},  {20000, 14, true}};
  for (const Case& c : cases) {
    race.vehicles[0].state.engineRpm = c.rpm;
    Step();
    int lit = 0;
    for (int i = 0; i < gauge->GetSegmentCount(); ++i) lit += gauge->Segment(i).IsActiveWish();
    EXPECT_EQ(lit, c.lit) << c.rpm;
    EXPECT_EQ(gauge->ChangePoint().IsActiveWish(), c.shift) << c.rpm;
  }
  // Kept back during the grid show like every layout, drawn after it.
  EXPECT_FALSE(gauge->PreFrame(0.0f));
  CKD_Layout_EnableDrawThreadsync::SetCounter(1);
  Step();
  EXPECT_TRUE(gauge->PreFrame(0.0f));
  // Hidden while the rider is down; not drawn with the "Gauge" option off.
  race.vehicles[0].state.fallContact = true;
  Step();
  EXPECT_TRUE(gauge->IsHidden());
  EXPECT_FALSE(gauge->PreFrame(0.0f));
  race.vehicles[0].state.fallContact = false;
  Step();
  m_options->m_oVideo.m_abSwitches[kHudGauge] = false;
  EXPECT_FALSE(gauge->PreFrame(0.0f));
  // The overprint's end takes its gauge movie with it.
  const int gaugeId = gauge->GetMenuId();
  race.NotifyListeners(200, 0);
  Step();
  EXPECT_EQ(m_player->GetFlashFile(gaugeId), nullptr);
}

TEST_F(RacePages, AMissingOrWrongGaugeMovieLeavesTheOverprintWithoutAGauge) {
  for (const char* gaugeName : {"Menu\\rpm_nosuchbike.mwf", "Menu\\end_race.mwf"}) {
    files.gauge = gaugeName;
    const int id = Open("Menu\\Starting_Grid.mwf");
    auto* hud = ViewOf<CKD_ZVGOQuickRace>(ViewOf<CKD_GameMain>(id)->GetOverprintId(0));
    ASSERT_NE(hud, nullptr) << gaugeName;
    EXPECT_EQ(hud->GetGauge(), nullptr) << gaugeName;
    Step();
    m_player->UnloadAll();
    Step();
  }
}

TEST_F(RacePages, AChangeOfSceneCoversTheScreenThenAsksTheFlowToGoOn) {
  files.changeScene = "Menu\\sc_change.mwf";
  const int id = Open("Menu\\Starting_Grid.mwf");
  auto* page = ViewOf<CKD_ZVGOChangeScene>(ViewOf<CKD_GameMain>(id)->GetChangeSceneId(0));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Fade().GetPlacedObj(), nullptr);
  const int32_t idle = CKD_ZOChangeScene::RunningCount();
  struct Case {
    int32_t code, data;
    int pitExits;
  } cases[] = {{CKD_ZVGOChangeScene::kChangeSceneRequest, 0, 0},
               {CKD_ZVGOChangeScene::kChangeSceneRequest, 1, 1},
               {211, 0, 0}};
  for (const Case& c : cases) {
    flow.raised.clear();
    pageRace.pitExits = 0;
    race.NotifyListeners(c.code, c.data);
    EXPECT_EQ(CKD_ZOChangeScene::RunningCount(), idle + 1) << c.code;
    EXPECT_TRUE(StepUntil([&] { return flow.Count("CHANGE_SCENE") > 0; }, 2.0f)) << c.code << " " << c.data;
    EXPECT_EQ(pageRace.pitExits, c.pitExits) << c.data;
    // The fade clears and ends: a pause may be asked for again.
    EXPECT_TRUE(StepUntil([&] { return CKD_ZOChangeScene::RunningCount() == idle; }, 3.0f)) << c.code;
  }
}

TEST_F(RacePages, TheStopAndStartPageHoldsThePadMessageWhileItsFadeShows) {
  const int id = Open("Menu\\GO_StopStart.mwf");
  auto* page = ViewOf<CVOS_ZVGOStopStart>(id);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->GetOverprintId(0), 0);
  EXPECT_FALSE(CKD_RacePageContext::Get().padMessageAllowed);
  EXPECT_TRUE(StepUntil([] { return CKD_RacePageContext::Get().padMessageAllowed; }, 2.0f));
  // It gives the race no start trigger: these sessions start by themselves.
  for (int t : pageRace.triggers) EXPECT_EQ(t, 0);
}

CKD_ZView* MakeTestLayout(CKD_ZFlashFile* movie, const char*) {
  return ORV::GMemNew<CKD_Layout>(ORV::gmem, "", 0, "", movie);
}

TEST_F(RacePages, FifteenGfxImagesGoToTheLayoutsPoolTheSixteenthDoesNot) {
  const int id = m_player->Load(HUD_FIXTURE_DIR "gfxpool.mwf", 0, &MakeTestLayout, 0, 0);
  ASSERT_NE(id, 0);
  Step();
  auto* layout = ViewOf<CKD_Layout>(id);
  ASSERT_NE(layout, nullptr);
  for (int i = 0; i < CKD_Layout::kPoolSize; ++i) {
    ASSERT_NE(layout->GetPoolImage(i).GetPlacedObj(), nullptr) << i;
    EXPECT_EQ(std::string(layout->GetPoolImage(i).GetPlacedObj()->GetName()), "IMG_gfx" + std::to_string(i + 1));
  }
  EXPECT_EQ(layout->GetPlayerIndex(), 0);
}

TEST_F(RacePages, TheEndOfRaceAsksForTheResultsAfterItsWait) {
  struct Case {
    int32_t mode;
    float wait;
  } cases[] = {{1, 2.0f}, {6, 0.0f}, {7, 0.0f}};
  for (const Case& c : cases) {
    CKD_RacePageContext::Get().gameMode = c.mode;
    CKD_RacePageContext::Get().endRaceWait = 2.0f;
    const int id = Open("Menu\\end_race.mwf");
    auto* end = ViewOf<CVOS_ZVEndRace>(id);
    ASSERT_NE(end, nullptr);
    // The first frame ran: a challenge asks at once.
    EXPECT_EQ(end->IsRequested(), c.wait == 0.0f) << c.mode;
    float t = 1.0f / 30.0f;
    while (!end->IsRequested() && t < 5.0f) {
      Step();
      t += 1.0f / 30.0f;
    }
    EXPECT_TRUE(end->IsRequested()) << c.mode;
    Step();
    EXPECT_EQ(flow.Count("END_RACE"), 1) << c.mode;
    flow.raised.clear();
    EXPECT_NEAR(t, c.wait > 0.0f ? c.wait : 1.0f / 30.0f, 0.05f) << c.mode;
    m_player->Unload(id);
    Step();
  }
}

}  // namespace

// The online play layer's own flag, as far as the HUD can tell.
class OnlineFlagStandIn : public CKD_ZOGOPreviousRiderFlag {};
CKD_ZOGOPreviousRiderFlag* MakeOnlineFlagStandIn() {
  return ORV::GMemNew<OnlineFlagStandIn>(ORV::gmem, __FILE__, __LINE__, __func__);
}

TEST_F(RacePages, OnlyAnOnlineRaceHudTakesTheOnlineFlag) {
  CKD_RacePageContext::Get().currentPlayerIndex = 0;
  const struct {
    bool online;
    bool makerSet;
    bool onlineFlag;
  } cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
  for (const auto& c : cases) {
    race.online = c.online;
    CKD_ZOGOPreviousRiderFlag::SetOnlineMaker(c.makerSet ? &MakeOnlineFlagStandIn : nullptr);
    const int id = Open("Menu\\SC_OverPrint_qr.mwf");
    auto* hud = ViewOf<CKD_ZVGOQuickRace>(id);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(dynamic_cast<OnlineFlagStandIn*>(&hud->PreviousRider()) != nullptr, c.onlineFlag)
        << c.online << c.makerSet;
    m_player->Unload(id);
    Step();
    Step();
  }
  CKD_ZOGOPreviousRiderFlag::SetOnlineMaker(nullptr);
}

namespace {

// The screen rectangles (x0, y0, x1, y1) of the shapes an object and
// everything under it show, as they stand now.
struct ScreenBox {
  float x0, y0, x1, y1;
  std::string name;
};
void ShapeBoxes(CKD_ZPlacedObj* o, const std::string& owner, std::vector<ScreenBox>* out) {
  for (; o; o = o->GetNextSibling()) {
    const std::string name = *o->GetName() ? o->GetName() : owner;
    CKD_ZCharacter* c = o->GetCharacter();
    if (c && c->GetType() == kCharShape) {
      const float* b = static_cast<CKD_ZShape*>(c)->GetBounds();
      o->UpdateWorldMatrix();
      const ORV::GMatrix& m = o->GetWorldMatrix();
      float xs[4], ys[4];
      for (int k = 0; k < 4; ++k) {
        const float x = b[(k & 1) ? 2 : 0], y = b[(k & 2) ? 3 : 1];
        xs[k] = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
        ys[k] = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
      }
      out->push_back({*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                      *std::max_element(ys, ys + 4), name});
    }
    ShapeBoxes(o->GetFirstChild(), name, out);
  }
}

}  // namespace

// While the grid shows its Skip button, nothing else of the race screen
// (the line-up, the lights, the HUD, the rev counter with its speed) lies
// under it; screen-wide backdrops and fades aside.
TEST_F(RacePages, TheGridsSkipButtonCoversNothingOfTheRaceScreen) {
  race.SetRiders(27);
  files.gauge = "Menu\\rpm_gauge.mwf";
  const int id = Open("Menu\\Starting_Grid.mwf");
  auto* page = ViewOf<CKD_GameMain>(id);
  ASSERT_NE(page, nullptr);
  auto* hud = ViewOf<CKD_ZVGOQuickRace>(page->GetOverprintId(0));
  ASSERT_NE(hud, nullptr);
  ASSERT_NE(hud->GetGauge(), nullptr);
  CKD_Layout_EnableDrawThreadsync::SetCounter(1);
  Step();
  CKD_ZFlashFile* grid = m_player->GetFlashFile(id);
  CKD_ZPlacedObj* skip = grid->GetDisplayList()->FindByName("MOV_skip");
  ASSERT_NE(skip, nullptr);
  std::vector<ScreenBox> skipBoxes, others;
  ShapeBoxes(skip->GetFirstChild(), "MOV_skip", &skipBoxes);
  ASSERT_FALSE(skipBoxes.empty());
  for (int movie : {id, page->GetOverprintId(0), hud->GetGauge()->GetMenuId()}) {
    CKD_ZFlashFile* f = m_player->GetFlashFile(movie);
    ASSERT_NE(f, nullptr);
    ShapeBoxes(f->GetDisplayList()->GetUpdateRoot(), "", &others);
  }
  size_t checked = 0;
  for (const ScreenBox& s : skipBoxes)
    for (const ScreenBox& o : others) {
      if (o.x1 - o.x0 >= 1280.0f || o.name.rfind("MOV_skip", 0) == 0) continue;
      ++checked;
      const bool apart = s.x1 <= o.x0 || o.x1 <= s.x0 || s.y1 <= o.y0 || o.y1 <= s.y0;
      EXPECT_TRUE(apart) << "the Skip button (" << s.x0 << "," << s.y0 << " to " << s.x1 << "," << s.y1 << ") covers "
                         << (o.name.empty() ? "a shape" : o.name) << " (" << o.x0 << "," << o.y0 << " to " << o.x1
                         << "," << o.y1 << ")";
    }
  EXPECT_GT(checked, 20u);
}


// What the player sees of the countdown: the three lamps dark until the
// second countdown, red through it, green at the start, then gone; the
// same in both copies of the display list, whichever of the states the
// page's frames fall on.
TEST_F(RacePages, TheStartLampsShowTheCountdownInBothCopies) {
  auto lamps = [](uint32_t argb) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x ", static_cast<unsigned>(argb));
    return std::string(hex) + hex + hex;
  };
  const std::string dark = lamps(0xff3c0a0a), red = lamps(0xffff1e14), green = lamps(0xff14e628);
  const struct {
    const char* name;
    std::vector<int32_t> seen;  // the states the page's frames fall on after the grid
  } cases[] = {
      {"countdown", {IKD_RacePageRace::kStateCountdown1, IKD_RacePageRace::kStateCountdown2,
                     IKD_RacePageRace::kStateRacing}},
      {"second countdown between two frames", {IKD_RacePageRace::kStateCountdown1, IKD_RacePageRace::kStateRacing}},
      {"started", {IKD_RacePageRace::kStateRacing}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int id = 0;
    auto* grid = OpenGridToTheGo(&id);
    ASSERT_NE(grid, nullptr);
    CKD_ZDisplayList* list = m_player->GetFlashFile(id)->GetDisplayList();
    EXPECT_EQ(plyxtest::LampColours(list->GetRenderRoot()), dark);
    for (int32_t state : c.seen) {
      pageRace.state = state;
      // The page sends the clip on in one frame; the movie's next frame runs it.
      Step();
      Step();
      const std::string& want = state == IKD_RacePageRace::kStateCountdown1   ? dark
                                : state == IKD_RacePageRace::kStateCountdown2 ? red
                                                                              : green;
      EXPECT_EQ(plyxtest::LampColours(list->GetUpdateRoot()), want) << state;
      EXPECT_EQ(plyxtest::LampColours(list->GetRenderRoot()), want) << state;
    }
    // Green for two seconds, then the lamps go.
    for (int i = 0; i < 75; ++i) Step();
    EXPECT_EQ(plyxtest::LampColours(list->GetUpdateRoot()), "");
    EXPECT_EQ(plyxtest::LampColours(list->GetRenderRoot()), "");
    CloseGrid();
  }
}
