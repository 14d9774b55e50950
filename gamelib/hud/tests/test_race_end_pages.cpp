// The pages around a race over the game's built movies: the finishing
// order on the results page, the starting grid's presentation with a fake
// grid scene, and a finished race walked through end of race, results and
// podium as the game flow opens them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/hud/pages/CKD_PrestartingGrid.h"
#include "gamelib/hud/pages/CVOS_ZVInGameResultsQual.h"
#include "gamelib/hud/pages/CKD_ZVOrbit.h"
#include "gamelib/hud/pages/CVOS_ZVEndRace.h"
#include "gamelib/hud/pages/CVOS_ZVInGameRaceResults.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "gamelib/menus/base/IKD_PodiumScene.h"
#include "gamelib/menus/base/IKD_RaceGridScene.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/menus/race/CKD_ZVPodium.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/ZViewsState.h"
#include "libs/plyxplayer/tests/MenuInputFake.h"

namespace {

using pagetest::RacePageFixture;

class FakeGridScene : public IKD_RaceGridScene, public IObject {
 public:
  IObject* GetNotifier() override { return this; }
};

class FakePodiumScene : public IKD_PodiumScene {
 public:
  int CountCameraNodes(const char*) override { return 3; }
  bool HasActiveCameraNode() override { return true; }
  void TeleportCameraTo(const char* node) override { teleports.push_back(node); }
  void WalkCameraTo(const char* node) override { walks.push_back(node); }
  void StopPodiumAnimators() override {}
  void PlayPodiumAnimators() override { ++plays; }
  void RequestRebuild() override {}
  void ClearRebuild() override {}
  float Random() override { return 0.7f; }
  std::vector<std::string> teleports, walks;
  int plays = 0;
};

class RaceEndPages : public RacePageFixture {
 protected:
  void SetUp() override {
    RacePageFixture::SetUp();
    if (HasFatalFailure()) return;
    m_input.SetSource(&pads);
    m_player->SetInputMng(&m_input);
    m_input.OnEvent(nullptr, 0, 0);
  }
  void TearDown() override {
    if (m_player) m_player->SetInputMng(nullptr);
    IKD_RaceGridScene::SetInstance(nullptr);
    IKD_PodiumScene::SetInstance(nullptr);
    RacePageFixture::TearDown();
  }
  // Steps the menus until the condition holds, at most `seconds` of movie time.
  template <class F>
  bool StepUntil(F done, float seconds = 10.0f) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 30.0f) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  void Press(int action) {
    pads.Set(0, action, 127);
    Step();
    pads.Set(0, action, 0);
    for (int i = 0; i < 3; ++i) Step();
  }
  // A finish: rider v in place p (from 0) after laps, with its race time.
  void Finish(int v, int place, int laps, float time, bool finished = true, uint8_t flags = 0) {
    race.times[v].m_iPosition = place;
    race.times[v].m_iLaps = laps;
    race.times[v].m_fRaceTime = time;
    race.times[v].m_uFinished = finished ? 1 : 0;
    race.times[v].m_uResultFlags = flags;
  }
  // Five riders: C won, A second by 1.25 s, the player (B) third, D a lap
  // down, E retired.
  void ScriptFinish() {
    race.SetRiders(5);
    Finish(2, 0, 3, 301.004f);
    Finish(0, 1, 3, 302.254f);
    Finish(1, 2, 3, 310.5f);
    Finish(3, 3, 2, 305.0f);
    Finish(4, 4, 1, 0.0f, false, SKD_RaceTimeRecord::RETIRED);
    pageRace.human = 1;
  }

  plyxtest::FakeMenuInput pads;
  CKD_ZInputMng m_input;
};

TEST_F(RaceEndPages, TheResultsShowTheFinishingOrderOverTheRaceOnceFilled) {
  ScriptFinish();
  const int id = Open("Menu\\race_result.mwf");
  auto* page = ViewOf<CVOS_ZVInGameRaceResults>(id);
  ASSERT_NE(page, nullptr);
  struct Row {
    const char16_t* rider;
    float time, gap;
    int lapsBehind;
    bool dnf;
  } rows[] = {
      {u"Rider C", 301.004f, CKD_ZOTime::kNoTime, 0, false},
      {u"Rider A", 302.254f, 1.25f, 0, false},
      {u"Rider B", 310.5f, 9.5f, 0, false},
      {u"Rider D", CKD_ZOTime::kNoTime, CKD_ZOTime::kNoTime, 1, false},
      {u"Rider E", CKD_ZOTime::kNoTime, CKD_ZOTime::kNoTime, 0, true},
  };
  for (int i = 0; i < 5; ++i) {
    const SKD_ZOStandingRowData& d = page->RowData(i);
    EXPECT_EQ(d.position, i);
    EXPECT_EQ(hudtest::HudFixture::Text(d.rider), rows[i].rider) << i;
    EXPECT_FLOAT_EQ(d.time, rows[i].time) << i;
    EXPECT_NEAR(d.gap, rows[i].gap, 1e-4f) << i;
    EXPECT_EQ(d.lapsBehind, rows[i].lapsBehind) << i;
    EXPECT_EQ(d.didNotFinish != 0, rows[i].dnf) << i;
    EXPECT_TRUE(page->Row(i).IsActiveWish()) << i;
  }
  for (int i = 5; i < CVOS_ZVInGameRaceResults::kRows; ++i) EXPECT_FALSE(page->Row(i).IsActiveWish()) << i;
  EXPECT_EQ(page->GetPlayerRow(), 2);
  EXPECT_FLOAT_EQ(page->GetPlayerTime(), 310.5f);
  EXPECT_EQ(hudtest::HudFixture::Text(page->PlayerPosition()), u"3");
  // The table is drawn once filled.
  EXPECT_TRUE(m_player->GetFlashFile(id)->GetDisplayList()->IsVisible());
}

TEST_F(RaceEndPages, APlayerWithoutAPlaceShowsMinusAndNoTime) {
  ScriptFinish();
  pageRace.human = -1;
  auto* page = ViewOf<CVOS_ZVInGameRaceResults>(Open("Menu\\race_result.mwf"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetPlayerRow(), -1);
  EXPECT_TRUE(hudtest::HudFixture::HasKey(page->PlayerPosition(), "MINUS"));
  // A place nobody holds ends the table there; no race, no rows.
  race.times[3].m_iPosition = 7;
  page->Fill(&race, 1);
  EXPECT_EQ(page->GetPlayerRow(), 2);
  EXPECT_FALSE(page->Row(3).IsActiveWish());
  EXPECT_TRUE(page->Row(4).IsActiveWish());
  page->Fill(nullptr, 1);
  EXPECT_FALSE(page->Row(0).IsActiveWish());
  EXPECT_EQ(page->GetPlayerRow(), -1);
}

// The end of a quick race the player finished a lap down in last place:
// two riders over the line before him, the rest of the field finished by
// estimate when he took the flag (or brought to the end by simulated
// laps when he retired). Every rider is classified with his time and gap;
// only a result the race has not closed reads "Running"; the player's
// place shows though it lies past the twenty rows.
TEST_F(RaceEndPages, EveryRiderTheRaceClassifiedHasATimeAndThePlayerHisPlace) {
  race.SetRiders(27);
  for (int v = 0; v < 26; ++v) {
    Finish(v, v, 3, 165.0f + static_cast<float>(v), v < 2);
    race.times[v].m_uResultClosed = 1;
  }
  Finish(26, 26, 2, 196.4f);
  race.times[26].m_uResultClosed = 1;
  pageRace.human = 26;
  auto* page = ViewOf<CVOS_ZVInGameRaceResults>(Open("Menu\\race_result.mwf"));
  ASSERT_NE(page, nullptr);
  const struct {
    const char* what;
    uint8_t finished, closed, outOfTime;
    bool running;
  } cases[] = {
      {"over the line", 1, 1, 0, false},
      {"finished by estimate", 0, 1, 0, false},
      {"simulated to the end", 0, 0, 1, false},
      {"still open", 0, 0, 0, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SKD_RaceTimeRecord& third = race.times[2];
    third.m_uFinished = k.finished;
    third.m_uResultClosed = k.closed;
    third.m_uOutOfTime = k.outOfTime;
    page->Fill(&race, 26);
    const SKD_ZOStandingRowData& d = page->RowData(2);
    EXPECT_EQ(d.stillRunning != 0, k.running);
    EXPECT_FLOAT_EQ(d.time, k.running ? CKD_ZOTime::kNoTime : 167.0f);
    EXPECT_NEAR(d.gap, k.running ? CKD_ZOTime::kNoTime : 2.0f, 1e-4f);
    for (int row = 3; row < CVOS_ZVInGameRaceResults::kRows; ++row) {
      const SKD_ZOStandingRowData& r = page->RowData(row);
      EXPECT_FALSE(r.stillRunning) << row;
      EXPECT_FLOAT_EQ(r.time, 165.0f + static_cast<float>(row)) << row;
      EXPECT_NEAR(r.gap, static_cast<float>(row), 1e-4f) << row;
    }
    EXPECT_EQ(page->GetPlayerRow(), -1);
    EXPECT_EQ(page->GetPlayerPlace(), 26);
    EXPECT_EQ(hudtest::HudFixture::Text(page->PlayerPosition()), u"27");
    EXPECT_FLOAT_EQ(page->GetPlayerTime(), CKD_ZOTime::kNoTime) << "a lap down";
  }
}

TEST_F(RaceEndPages, TheGridPresentationFollowsTheSceneAndSkipsOnlyAfterItsButton) {
  race.SetRiders(6);
  pageRace.human = 4;
  FakeGridScene scene;
  IKD_RaceGridScene::SetInstance(&scene);
  const int id = Open("Menu\\pre_starting_grid.mwf");
  auto* grid = ViewOf<CKD_PrestartingGrid>(id);
  ASSERT_NE(grid, nullptr);
  // The player's entry shows first.
  EXPECT_EQ(grid->GetPlayerIndex(), 4);
  EXPECT_EQ(hudtest::HudFixture::Text(grid->Row().Rider()), u"Rider E");
  // A press before "FRM_BTN" skips nothing; every input but OK is swallowed.
  ASSERT_FALSE(grid->IsButtonShown());
  Press(CKD_ZInputMng::kOk);
  EXPECT_EQ(pageRace.triggers[IKD_RacePageRace::kTriggerSkipPrestartGrid], 0);
  for (int action : {CKD_ZInputMng::kCancel, CKD_ZInputMng::kPovDown, CKD_ZInputMng::kStart}) {
    const SInputMessage m{0, static_cast<uint8_t>(action), 0, 0};
    EXPECT_FALSE(grid->OnInput(&m)) << action;
  }
  // The scene asks for the riders in grid order.
  for (int shown = 0; shown < 3; ++shown) {
    scene.NotifyListeners(IKD_RaceGridScene::kShowNext, 0);
    EXPECT_EQ(grid->GetShownEntry(), shown);
    EXPECT_EQ(grid->GetShownCount(), shown + 1);
  }
  EXPECT_EQ(hudtest::HudFixture::Text(grid->Row().Rider()), u"Rider C");
  // Stopped: no more riders; notifications of other senders are ignored.
  scene.NotifyListeners(IKD_RaceGridScene::kStopped, 0);
  scene.NotifyListeners(IKD_RaceGridScene::kShowNext, 0);
  grid->OnEvent(&race, IKD_RaceGridScene::kEnded, 0);
  EXPECT_EQ(grid->GetShownCount(), 3);
  Step();
  EXPECT_EQ(flow.Count("PROCEED"), 0);
  // From "FRM_BTN" on, OK or button 6 on pad 0 asks the race to skip.
  ASSERT_TRUE(StepUntil([&] { return grid->IsButtonShown(); }));
  for (int button : {CKD_PrestartingGrid::kOkButton, CKD_PrestartingGrid::kSkipButton}) {
    const int before = pageRace.triggers[IKD_RacePageRace::kTriggerSkipPrestartGrid];
    Press(button);
    EXPECT_GT(pageRace.triggers[IKD_RacePageRace::kTriggerSkipPrestartGrid], before) << button;
  }
  // The scene's end moves the flow on.
  scene.NotifyListeners(IKD_RaceGridScene::kEnded, 0);
  EXPECT_TRUE(StepUntil([&] { return flow.Count("PROCEED") == 1; }, 1.0f));
  m_player->Unload(id);
  Step();
  Step();
  EXPECT_FALSE(scene.HasListener(grid));
}

TEST_F(RaceEndPages, PastTheLastEntryTheGridStopsDrawingAndWithoutASceneItGoesOn) {
  race.SetRiders(2);
  pageRace.human = -1;
  FakeGridScene scene;
  IKD_RaceGridScene::SetInstance(&scene);
  auto* grid = ViewOf<CKD_PrestartingGrid>(Open("Menu\\pre_starting_grid.mwf"));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetPlayerIndex(), 0);  // no human: entry 0 first
  for (int i = 0; i < 3; ++i) scene.NotifyListeners(IKD_RaceGridScene::kShowNext, 0);
  EXPECT_FALSE(grid->IsDrawing());
  EXPECT_FALSE(grid->PreFrame(0.0f));
  m_player->UnloadAll();
  Step();
  Step();
  // No grid scene: nothing to present, the flow goes on at once.
  IKD_RaceGridScene::SetInstance(nullptr);
  flow.raised.clear();
  ASSERT_NE(ViewOf<CKD_PrestartingGrid>(Open("Menu\\pre_starting_grid.mwf")), nullptr);
  EXPECT_TRUE(StepUntil([&] { return flow.Count("PROCEED") == 1; }, 1.0f));
}

TEST_F(RaceEndPages, AFinishedRaceWalksThroughEndOfRaceResultsAndPodium) {
  ScriptFinish();
  pageRace.human = 2;  // the player won
  FakePodiumScene podiumScene;
  IKD_PodiumScene::SetInstance(&podiumScene);
  CKD_RacePageContext::Get().endRaceWait = 1.0f;
  // The end of race asks for the results after its wait.
  int id = Open("Menu\\end_race.mwf");
  ASSERT_NE(ViewOf<CVOS_ZVEndRace>(id), nullptr);
  ASSERT_TRUE(StepUntil([&] { return flow.Count("END_RACE") == 1; }, 3.0f));
  m_player->Unload(id);
  // The results: the player first; confirm goes on.
  id = Open("Menu\\race_result.mwf");
  auto* results = ViewOf<CVOS_ZVInGameRaceResults>(id);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->GetPlayerRow(), 0);
  // The page offers no way back (its bar is restart, replay and confirm):
  // Escape and Backspace keep it.
  flow.raised.clear();
  for (int action : {CKD_ZInputMng::kCancel, CKD_ZInputMng::kBack}) {
    Press(action);
    for (int frame = 0; frame < 30; ++frame) Step();
    EXPECT_TRUE(flow.raised.empty()) << action << ": " << flow.raised.front();
  }
  // Its replay (F1) and restart (F2) keys press their buttons, as clicks
  // on them do; confirm goes on.
  const struct {
    int action;
    const char* button;
  } keys[] = {{CKD_ZInputMng::kButton1, "PCBTN_EXTRA1"},
              {CKD_ZInputMng::kButton2, "PCBTN_EXTRA2"},
              {CKD_ZInputMng::kOk, "PCBTN_CONFIRM"}};
  for (const auto& k : keys) {
    if (!id) id = Open("Menu\\race_result.mwf");
    Press(k.action);
    EXPECT_TRUE(StepUntil([&] { return flow.Count(k.button) == 1; }, 2.0f)) << k.button;
    m_player->Unload(id);
    id = 0;
    Step();
  }
  Step();
  // The podium: five camera steps five seconds apart, then it confirms
  // itself five seconds after the last.
  flow.raised.clear();
  id = m_player->Load("Menu\\podium.mwf", 0, &ZMainCallback, 0, 0);
  ASSERT_NE(id, 0);
  Step();
  auto* podium = ViewOf<CKD_ZVPodium>(id);
  ASSERT_NE(podium, nullptr);
  ASSERT_TRUE(StepUntil([&] { return podium->GetCurrentStep() == 1; }, 1.0f));
  float t = 0.0f;
  while (flow.Count("PCBTN_CONFIRM") == 0 && t < 40.0f) {
    Step();
    t += 1.0f / 30.0f;
  }
  EXPECT_EQ(flow.Count("PCBTN_CONFIRM"), 1);
  EXPECT_NEAR(t, 5 * CKD_ZVPodium::kStepTime, 0.2f);
  const std::vector<std::string> expected = {"StartRace03", "StartRace03", "CloseUp1Race03", "CloseUp2Race03",
                                             "CloseUp3Race03", "EndRace03"};
  EXPECT_EQ(podiumScene.teleports, expected);  // the opening jump, then each step
  EXPECT_EQ(podiumScene.walks, std::vector<std::string>(5, "End"));
}

// The quit question over the podium pauses the page and locks its
// navigation while the flow waits on the question, where the podium's own
// confirm would be lost and leave the podium up for good: its steps wait
// under the question and go on once it is answered No.
TEST_F(RaceEndPages, ThePodiumWaitsUnderTheQuitQuestion) {
  ScriptFinish();
  pageRace.human = 2;
  FakePodiumScene podiumScene;
  IKD_PodiumScene::SetInstance(&podiumScene);
  flow.raised.clear();
  const int id = m_player->Load("Menu\\podium.mwf", 0, &ZMainCallback, 0, 0);
  ASSERT_NE(id, 0);
  Step();
  auto* podium = ViewOf<CKD_ZVPodium>(id);
  ASSERT_NE(podium, nullptr);
  ASSERT_TRUE(StepUntil([&] { return podium->GetCurrentStep() == 1; }, 1.0f));
  CKD_ZViewsState question;
  m_player->SaveViewsState(&question, nullptr, CKD_ZViewsState::kNavigationLocked | CKD_ZViewsState::kPaused);
  for (float t = 0.0f; t < 40.0f; t += 1.0f / 30.0f) Step();
  EXPECT_EQ(podium->GetCurrentStep(), 1);
  EXPECT_EQ(flow.Count("PCBTN_CONFIRM"), 0) << "confirmed under the question";
  m_player->RestoreViewsState(&question);
  float t = 0.0f;
  while (podium->GetCurrentStep() < CKD_ZVPodium::kSteps && t < 40.0f) {
    Step();
    t += 1.0f / 30.0f;
  }
  EXPECT_NEAR(t, 4 * CKD_ZVPodium::kStepTime, 0.2f) << "the steps go on where they waited";
  // Asked again just before the confirm, answered a second later: the
  // confirm waits a moment more, so the flow is back on the podium.
  ASSERT_TRUE(StepUntil([&] { return podium->GetStepTimer() < 0.1f; }, 6.0f));
  question.Clear();
  m_player->SaveViewsState(&question, nullptr, CKD_ZViewsState::kNavigationLocked | CKD_ZViewsState::kPaused);
  for (int frame = 0; frame < 30; ++frame) Step();
  m_player->RestoreViewsState(&question);
  EXPECT_EQ(flow.Count("PCBTN_CONFIRM"), 0);
  t = 0.0f;
  while (flow.Count("PCBTN_CONFIRM") == 0 && t < 5.0f) {
    Step();
    t += 1.0f / 30.0f;
  }
  EXPECT_EQ(flow.Count("PCBTN_CONFIRM"), 1);
  EXPECT_GT(t, CKD_ZVPodium::kResumeTime - 0.1f);
}

// The bar is the results page's only set of buttons: one of them holds the
// focus from the start (confirm), the arrows move it and Return presses the
// one that shows it, so the player sees what Return does.
TEST_F(RaceEndPages, TheResultsBarShowsWhatReturnPressesAndTheArrowsMoveIt) {
  ScriptFinish();
  const int id = Open("Menu\\race_result.mwf");
  ASSERT_NE(ViewOf<CVOS_ZVInGameRaceResults>(id), nullptr);
  CKD_ZNavigationMng* nav = m_player->GetFlashFile(id)->GetNavigation();
  auto focused = [&]() -> std::string {
    Step();
    CKD_ZNavigationObj* f = nav->GetFocus();
    if (!f) return "(none)";
    return f->GetState() == CKD_ZNavigationObj::kFocused ? f->GetName() : std::string(f->GetName()) + " (unlit)";
  };
  EXPECT_EQ(focused(), "PCBTN_CONFIRM");
  const struct {
    int action;
    const char* focus;
  } moves[] = {{CKD_ZInputMng::kPovLeft, "PCBTN_EXTRA1"},
               {CKD_ZInputMng::kPovLeft, "PCBTN_EXTRA2"},
               {CKD_ZInputMng::kPovRight, "PCBTN_EXTRA1"}};
  for (const auto& m : moves) {
    Press(m.action);
    EXPECT_EQ(focused(), m.focus);
  }
  flow.raised.clear();
  Press(CKD_ZInputMng::kOk);
  EXPECT_TRUE(StepUntil([&] { return flow.Count("PCBTN_EXTRA1") == 1; }, 2.0f));
  EXPECT_EQ(flow.Count("PCBTN_CONFIRM"), 0);
}

TEST_F(RaceEndPages, TheOrbitHidesTheRacePagesAndGivesThemBackAsTheyWere) {
  const int under = Open("Menu\\end_race.mwf");
  CKD_ZFlashFile* page = m_player->GetFlashFile(under);
  ASSERT_NE(page, nullptr);
  page->SetInputEnabled(false);  // as a pause leaves it
  const int id = Open("Menu\\sc_orbit.mwf");
  ASSERT_NE(ViewOf<CKD_ZVOrbit>(id), nullptr);
  EXPECT_FALSE(page->GetDisplayList()->IsVisible());
  EXPECT_EQ(pageRace.orbit, 1);
  // Back returns to the camera before; the flow closes the page.
  m_player->GetFlashFile(id)->GetTransitionMng()->AddTransition("PCBTN_BACK", 40, nullptr);
  Step();
  EXPECT_EQ(pageRace.orbit, 0);
  EXPECT_EQ(flow.Count("PCBTN_BACK"), 1);
  m_player->Unload(id);
  Step();
  Step();
  EXPECT_TRUE(page->GetDisplayList()->IsVisible());
  EXPECT_FALSE(page->IsInputEnabled());
}

// Escape and Backspace leave the orbit view as its Back button does.
TEST_F(RaceEndPages, EscapeLeavesTheOrbitView) {
  for (int action : {CKD_ZInputMng::kCancel, CKD_ZInputMng::kBack}) {
    SCOPED_TRACE(action);
    flow.raised.clear();
    const int id = Open("Menu\\sc_orbit.mwf");
    ASSERT_NE(ViewOf<CKD_ZVOrbit>(id), nullptr);
    ASSERT_TRUE(StepUntil([&] { return m_player->GetFlashFile(id)->IsInputEnabled(); }, 2.0f));
    Press(action);
    EXPECT_TRUE(StepUntil([&] { return flow.Count("PCBTN_BACK") == 1; }, 2.0f));
    EXPECT_EQ(pageRace.orbit, 0);
    m_player->Unload(id);
    Step();
    Step();
  }
}

TEST_F(RaceEndPages, ASessionRankingShowsBestTimesGapsAndMinusForNoTime) {
  race.SetRiders(4);
  CDB_Pilot riders[4];
  for (int i = 0; i < 4; ++i) riders[i].m_oMenu.m_oTexts.m_iEntry = 100 + i;
  CDB_Ranking ranking(4);
  const float best[4] = {95.004f, 96.254f, -1.0f, -1.0f};
  for (int i = 0; i < 4; ++i) {
    CDB_RankingItem* item = ranking.GetItem(static_cast<uint32_t>(i));
    ASSERT_NE(item, nullptr);
    item->m_poPilot = &riders[i];
    item->m_fBestLap = best[i];
    item->m_fTotalTime = best[i] > 0.0f ? best[i] + 300.0f : -1.0f;
  }
  auto* page = ViewOf<CVOS_ZVInGameResultsQual>(Open("Menu\\race_result_qual.mwf"));
  ASSERT_NE(page, nullptr);
  struct Case {
    const CDB_Pilot* player;
    int row;
    bool timed;
  } cases[] = {{&riders[1], 1, true}, {&riders[2], 2, false}, {nullptr, -1, false}};
  for (const Case& c : cases) {
    page->FillRanking(&ranking, 4, c.player);
    EXPECT_EQ(page->RowData(0).position, 0);
    EXPECT_FLOAT_EQ(page->RowData(0).gap, CKD_ZOTime::kNoTime);
    EXPECT_NEAR(page->RowData(1).gap, 1.25f, 1e-4f);
    for (int i : {2, 3}) {
      EXPECT_EQ(page->RowData(i).position, -1) << i;  // "MINUS"
      EXPECT_FLOAT_EQ(page->RowData(i).time, CKD_ZOTime::kNoTime) << i;
    }
    EXPECT_EQ(page->RowData(3).rider.GetKey(), 103u);
    EXPECT_EQ(page->GetPlayerRow(), c.row);
    if (c.timed) {
      EXPECT_EQ(hudtest::HudFixture::Text(page->PlayerPosition()), u"2");
    } else {
      EXPECT_TRUE(hudtest::HudFixture::HasKey(page->PlayerPosition(), "MINUS"));
    }
    EXPECT_EQ(page->PlayerTime(0).IsActiveWish(), c.timed);
    EXPECT_EQ(page->PlayerTime(1).IsActiveWish(), c.timed);
  }
  // The race counts fewer riders than the ranking holds: only those show.
  page->FillRanking(&ranking, 2, nullptr);
  EXPECT_TRUE(page->Row(1).IsActiveWish());
  EXPECT_FALSE(page->Row(2).IsActiveWish());
  page->FillRanking(nullptr, 20, nullptr);
  EXPECT_FALSE(page->Row(0).IsActiveWish());
}

}  // namespace
