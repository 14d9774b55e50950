// One offline race walked through the whole flow graph against the faked
// race: loading, grid, the running race with its pauses, confirmations and
// pit box, highlights, results, replay and the way back to the menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/shell/tests/GraphWalk.h"

namespace {

using Walk = std::vector<std::string>;

class RaceGraph : public flowtest::GraphWalk {
 protected:
  // From the main page through the instant start to the end of the race's
  // loading (the box is ready, saving is off).
  void ToRaceLoaded() {
    ASSERT_NO_FATAL_FAILURE(BootToMainPage());
    Post("BTN_singlep");
    Post("BTN_action");
    ASSERT_EQ(Current(), "LoadingStart");
    Post("ZMODE_ONLYRNDR");
    Frame();  // the box riders are unloaded at the synchronisation point
    ASSERT_EQ(Current(), "EndLoadingRace");
  }
  // The race loaded in the given mode and session, the loading screen gone.
  void ToRaceStart(int32_t mode, int32_t session = 0) {
    ToRaceLoaded();
    SetMode(mode, session);
    Walked();
    Post("ZMODE_NORMAL");
  }
  // Running, in a mode that goes through the starting grid.
  void ToGame() {
    ToRaceStart(9);
    ASSERT_EQ(Current(), "StartingGrid");
    Post("PROCEED");
    ASSERT_EQ(Current(), "Game");
    Walked();
  }
};

TEST_F(RaceGraph, AnInstantRaceRunsItsWholeCycleBackToItsMenu) {
  Boot();
  Post("ZMODE_NORMAL");
  scene.resourcesReady = scene.boxReady = scene.boxLoaded = true;
  Post("BTN_start");
  DisableSaving();
  Post("BTN_singlep");
  Walked();
  Post("BTN_action");
  EXPECT_EQ(Walked(), (Walk{"TestMode", "InstantStart", "StopMusic", "CreateQuickRace", "LoadingStart"}));
  EXPECT_EQ(database.mode, 9);
  EXPECT_EQ(controller->m_bOutOfRace, 0);
  Post("ZMODE_ONLYRNDR");
  Frame();
  Post("ZMODE_NORMAL");
  EXPECT_EQ(Walked(), (Walk{"CheckIfTrackIsChanged", "CompleteLoading", "UnloadBoxRiders", "Race", "LoadBox",
                            "EndLoadingRace", "PrepareRace", "GameLoaded", "StartingGrid"}));
  Post("PROCEED");  // the grid page ends
  EXPECT_EQ(StatePath(), "QuickRace/BuildQuickRace/PlyxGameMenu/PlyxOverprintCaching/Race/DisableAntialias/Game");
  Post("END_RACE");
  Post("QUIT_HIGHLIGHTS");
  Post("PCBTN_CONFIRM");
  EXPECT_EQ(Walked(), (Walk{"Game", "Highlights", "HighlightPause", "ZRaceResultInRaceBgnd", "RaceResultsInRace",
                            "ExitRace", "LoadingEndRace"}));
  Post("ZMODE_ONLYRNDR");  // the group leaves by "PROCEED"
  EXPECT_EQ(controller->m_bOutOfRace, 1);
  Frame();  // the track is removed at the synchronisation point
  Post("ZMODE_NORMAL");
  EXPECT_EQ(Walked(), (Walk{"DestroyQuickRace", "RemoveTrack", "LoadRiders", "IsEndLoadingNeeded", "ZEndLoading",
                            "TestReward", "InitSlots", "TestRaceEnd", "QuickStart", "ZQuickrace"}));
}

// Scripted feeds from the running race: where each ends and what label the
// view is handed.
TEST_F(RaceGraph, PauseAndConfirmationFeedsFromTheRunningRace) {
  struct SCase {
    const char* name;
    Walk events;
    const char* current;
    const char* label;
  };
  const SCase kCases[] = {
      {"resume", {"OPTIONS", "BTN_CHOICE1"}, "Game", ""},
      {"restart from the pause", {"OPTIONS", "BTN_CHOICE2", "BTN_CHOICE1"}, "StartingGrid", "RESTART"},
      {"restart refused", {"OPTIONS", "BTN_CHOICE2", "BTN_CHOICE2"}, "ZDefaultPauseDialog", ""},
      {"leave from the pause", {"OPTIONS", "BTN_CHOICE5", "BTN_CHOICE1"}, "LoadingEndRace", "EXIT"},
      {"orbit and back", {"OPTIONS", "BTN_CHOICE4", "PCBTN_BACK"}, "ZDefaultPauseDialog", ""},
      {"restart asked in the race", {"RESTARTRQ", "BTN_CHOICE2"}, "Game", "RESTART"},
      {"exit asked in the race", {"EXITRQ", "BTN_CHOICE1"}, "Game", ""},
      {"replay's result button", {"END_RACE", "QUIT_HIGHLIGHTS", "PCBTN_EXTRA1", "QUIT_REPLAY", "BTN_CHOICE2"},
       "Replay", "GOTORESULT"},
      {"the results' restart", {"END_RACE", "QUIT_HIGHLIGHTS", "PCBTN_EXTRA2"}, "StartingGrid", ""},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ToGame();
    for (const std::string& event : c.events) Post(event.c_str());
    EXPECT_EQ(Current(), c.current);
    EXPECT_EQ(dialogs.pendingLabel, c.label);
  }
}

TEST_F(RaceGraph, TheReplayLeavesByItsResultLabel) {
  ToGame();
  Post("END_RACE");
  Post("QUIT_HIGHLIGHTS");
  Post("PCBTN_EXTRA1");
  Post("QUIT_REPLAY");
  Post("BTN_CHOICE2");
  PlayLabel();
  EXPECT_EQ(Current(), "RaceResultsInRace");
}

// The pause dialog by game mode and weekend session.
TEST_F(RaceGraph, ThePauseDialogFollowsModeAndSession) {
  struct SCase {
    int32_t mode, session;
    const char* dialog;
  };
  const SCase kCases[] = {
      {9, 0, "ZDefaultPauseDialog"}, {5, 0, "ZDefaultPauseDialog"}, {2, 0, "ZTimeAttackPause"},
      {6, 0, "ZChallangePause"},     {7, 0, "ZChallangePause"},     {3, 10, "ZWeekendRacePause"},
      {3, 11, "ZWeekendRacePause"},  {3, 3, "ZWeekendPause"},       {11, 0, "ZWeekendPause"},
  };
  ToGame();
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.dialog);
    SetMode(c.mode, c.session);
    Post("OPTIONS");
    EXPECT_EQ(Current(), c.dialog);
    Post("BTN_CHOICE1");
    EXPECT_EQ(Current(), "Game");
  }
}

// A race page the game lacks goes on as the page would once done: the
// highlights as if over, the results as if confirmed.
TEST_F(RaceGraph, MissingEndOfRacePagesLeadOnToTheMenus) {
  struct SCase {
    std::vector<const char*> missing;
    Walk walk;
  };
  const SCase kCases[] = {
      {{"Menu\\high_lights.mwf"}, {"Highlights", "HighlightPause", "ZRaceResultInRaceBgnd", "RaceResultsInRace"}},
      {{"Menu\\high_lights.mwf", "Menu\\race_result.mwf"},
       {"Highlights", "HighlightPause", "ZRaceResultInRaceBgnd", "RaceResultsInRace", "ExitRace", "LoadingEndRace"}},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.walk.size());
    TearDown();
    SetUp();
    ToGame();
    for (const char* page : c.missing) dialogs.missing.insert(page);
    Post("END_RACE");
    EXPECT_EQ(Walked(), c.walk);
  }
}

TEST_F(RaceGraph, TimeAttackSkipsTheHighlights) {
  ToGame();
  SetMode(2);
  Post("END_RACE");
  EXPECT_EQ(Walked(), (Walk{"ZRaceResultInRaceBgnd", "RaceResultsInRace"}));
}

// Weekend sessions start from the box; the box's race button returns to
// the race, through the grid only for the two races.
TEST_F(RaceGraph, WeekendSessionsLeaveTheBoxForGridOrRace) {
  struct SCase {
    int32_t session;
    const char* start;
  };
  const SCase kCases[] = {{10, "StartingGrid"}, {11, "StartingGrid"}, {3, "Game"}, {9, "Game"}};
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.session);
    TearDown();
    SetUp();
    ToRaceStart(3, c.session);
    ASSERT_EQ(Current(), "BoxAPause");
    EXPECT_NE(StatePath().find("PauseInBoxBeforeRace/InBoxRacePause/Pause/BoxRacePositionBgnd/InBoxOptions"),
              std::string::npos)
        << StatePath();
    PlayLabel();  // the weekend autosave (saving is off)
    Post("BTN_race");
    Post("CHANGE_SCENE");
    EXPECT_EQ(Current(), c.start);
  }
}

TEST_F(RaceGraph, LeavingTheBoxBeforeARaceLeavesTheRace) {
  ToRaceStart(2);
  ASSERT_EQ(Current(), "BoxAPauseTimeAttack");
  Post("PCBTN_BACK");
  EXPECT_EQ(Current(), "ZDlgTimeAttackExit");
  Post("BTN_CHOICE2");
  EXPECT_EQ(Current(), "BoxAPauseTimeAttack");
  Post("PCBTN_BACK");
  Walked();
  Post("BTN_CHOICE1");
  EXPECT_EQ(Walked(), (Walk{"Exit", "ExitRace", "LoadingEndRace"}));
}

// A race that cannot be made from its settings: the loading ends, the
// player is told, and OK leaves the race for the menus with nothing of a
// race evaluated, whether the race would start on its grid or in the box.
TEST_F(RaceGraph, ARaceThatCannotBeMadeSaysSoAndLeadsBackToTheMenus) {
  struct SCase {
    int32_t mode;
    const char* name;
  } const kCases[] = {{9, "from the grid"}, {2, "from the box"}};
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(BootToMainPage());
    Post("BTN_singlep");
    Post("BTN_action");
    race.makes = false;
    SetMode(c.mode);
    database.raceEvaluated = false;
    const size_t mark = fakes.log.calls.size();
    Post("ZMODE_ONLYRNDR");
    Frame();
    Walked();
    Post("ZMODE_NORMAL");
    EXPECT_EQ(Walked(), (Walk{"PrepareRace", "RaceNotMadeDialog"}));
    Post("BTN_CHOICE1");
    EXPECT_EQ(Walked(), (Walk{"ExitRace", "LoadingEndRace"}));
    Post("ZMODE_ONLYRNDR");
    Frame();
    Post("ZMODE_NORMAL");
    const Walk out = Walked();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "DestroyQuickRace");
    EXPECT_EQ(controller->m_bOutOfRace, 1);
    EXPECT_EQ(controller->m_bRaceNotMade, 0);
    EXPECT_EQ(StatePath().find("BuildQuickRace"), std::string::npos) << StatePath();
    // A menu page, resting where a press acts.
    EXPECT_EQ(Current().rfind('Z', 0), 0u) << Current();
    for (const std::string& call : CallsSince(mark)) {
      EXPECT_EQ(call.find("Evaluate"), std::string::npos) << call;
      EXPECT_NE(call, "Db.NotifyRaceCompleted");
      EXPECT_NE(call, "Db.NextRace");
      EXPECT_EQ(call.find("Race.NotifyRace"), std::string::npos) << call;
    }
  }
}

// The box's race button asks the race for a change of scene and waits for
// the change-scene page's "CHANGE_SCENE". Without a race there is nothing
// to wait for; a page that never answers holds the flow only until the
// deadline, when the flow takes the bike out of the box itself. A stalled
// frame counts as a short one: the page's fade keeps its time.
TEST_F(RaceGraph, TheChangeOfSceneGoesOnWithoutAPageToAnswerIt) {
  constexpr float kStep = 0.016f;
  const int deadlineFrames = static_cast<int>(CGDController::CChangeScene::kDeadline / kStep);
  ToRaceStart(2);
  ASSERT_EQ(Current(), "BoxAPauseTimeAttack");
  Post("BTN_race");
  ASSERT_EQ(Current(), "ChangeSceneTimeAttack");
  EXPECT_EQ(fakes.log.Count("Race.NotifyRace 6715800 1"), 1);
  controller->RaceFrame(0.0f, 30.0f);  // one stalled frame
  Settle();
  for (int f = 0; f < deadlineFrames - 8; ++f) Frame();
  EXPECT_EQ(Current(), "ChangeSceneTimeAttack") << "the page's time to answer";
  EXPECT_EQ(fakes.log.Count("Race.LaunchFromPit"), 0);
  for (int f = 0; f < 20 && Current() == "ChangeSceneTimeAttack"; ++f) Frame();
  EXPECT_EQ(Current(), "Game");
  EXPECT_EQ(fakes.log.Count("Race.LaunchFromPit"), 1);

  TearDown();
  SetUp();
  ToRaceStart(2);
  race.race = nullptr;  // the race is gone
  Post("BTN_race");
  EXPECT_EQ(Current(), "Game");
}

// A weekend box whose autosave label is refused (another label pending)
// stays in its check; the check asks again each frame until the view has
// played the other label.
TEST_F(RaceGraph, TheWeekendAutosaveCheckRetriesARefusedLabel) {
  ToRaceLoaded();
  SetMode(3, 3);
  dialogs.pendingLabel = "SAVE_FOCUSED";
  Post("ZMODE_NORMAL");
  EXPECT_EQ(Current(), "CheckForWeAutosave");
  Frame();
  EXPECT_EQ(Current(), "CheckForWeAutosave");
  EXPECT_EQ(dialogs.pendingLabel, "SAVE_FOCUSED");
  dialogs.pendingLabel.clear();  // the view's update played it
  Frame();
  EXPECT_EQ(Current(), "BoxAPause");
  EXPECT_EQ(dialogs.pendingLabel, "AUTOSAVE");
  PlayLabel();
  EXPECT_EQ(Walked().back(), "BoxAPause");
}

// The rumble question shows the current setting's answer focused; an
// answer is applied, so the next question is the other dialog.
TEST_F(RaceGraph, TheRumbleAnswerIsAppliedAndAskedAgainTheOtherWay) {
  ToGame();
  Post("OPTIONS");
  Post("BTN_CHOICE3");
  const std::string first = Current();
  ASSERT_TRUE(first == "RumbleOnOff" || first == "RumbleOffOn") << first;
  Post(first == "RumbleOnOff" ? "BTN_CHOICE2" : "BTN_CHOICE1");  // switch it
  EXPECT_EQ(Current(), "ZDefaultPauseDialog");
  Post("BTN_CHOICE3");
  EXPECT_EQ(Current(), first == "RumbleOnOff" ? "RumbleOffOn" : "RumbleOnOff");
  Post("BTN_CHOICE3");  // "SAVE_ANSWER": back without change
  Post("BTN_CHOICE3");
  EXPECT_EQ(Current(), first == "RumbleOnOff" ? "RumbleOffOn" : "RumbleOnOff");
}

// The pit box's pages before a time-attack run: engineer, telemetry,
// settings and the technical meeting.
TEST_F(RaceGraph, BoxPagesAnswerTheirButtons) {
  struct SCase {
    const char* name;
    Walk events;
    const char* current;
  };
  const SCase kCases[] = {
      {"telemetry load without a recording asks first",
       {"BTN_engeneer", "BTN_tel", "BTN_load"}, "NoTelemetryDialog"},
      {"the question's second answer returns", {"BTN_engeneer", "BTN_tel", "BTN_load", "BTN_CHOICE2"}, "BoxTelemetry"},
      // Saving is off: the load group tells so and leaves.
      {"its first answer runs the load group",
       {"BTN_engeneer", "BTN_tel", "BTN_load", "BTN_CHOICE1"}, "NoDeviceDialog"},
      {"...which returns to the page without a recording",
       {"BTN_engeneer", "BTN_tel", "BTN_load", "BTN_CHOICE1", "BTN_CHOICE1"}, "BoxTelemetry"},
      {"save as default, confirmed", {"BTN_bike_set", "BTN_save_predef", "SAVE_DEF_CNFRMD"},
       "ZBoxBikeSettingsAdvanced"},
      {"save as default, refused", {"BTN_bike_set", "BTN_save_predef", "BTN_CHOICE1"}, "ZBoxBikeSettingsAdvanced"},
      {"the meeting's result without the flag", {"BTN_engeneer", "BTN_technical", "QA_CONCLUSION", "PCBTN_confirm"},
       "ZBoxTechnicalMeetingApplyFailed"},
      {"the end of the race closes the box", {"BTN_engeneer", "END_RACE"}, "EndChangeScene"},
      // The way back from each of the engineer's pages.
      {"back from the engineer", {"BTN_engeneer", "PCBTN_BACK"}, "BoxAPauseTimeAttack"},
      {"back from the advices", {"BTN_engeneer", "BTN_advice", "PCBTN_BACK"}, "ZBoxEngineer"},
      {"back from an advice", {"BTN_engeneer", "BTN_advice", "PCBTN_CONFIRM", "PCBTN_BACK"}, "ZBoxAdvicesList"},
      // The advice page's confirm closes it as back does.
      {"confirm on an advice", {"BTN_engeneer", "BTN_advice", "PCBTN_CONFIRM", "PCBTN_CONFIRM"}, "ZBoxAdvicesList"},
      {"back from the meeting", {"BTN_engeneer", "BTN_technical", "PCBTN_BACK"}, "ZBoxEngineer"},
      {"back from the telemetry", {"BTN_engeneer", "BTN_tel", "PCBTN_BACK"}, "ZBoxEngineer"},
      {"back from the set-up's tips", {"BTN_bike_set", "PCBTN_extra2", "PCBTN_BACK"}, "ZBoxBikeSettingsAdvanced"},
      {"back from the set-up's advice", {"BTN_bike_set", "PCBTN_EXTRA1", "PCBTN_BACK"}, "ZBoxBikeSettingsAdvanced"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ToRaceStart(2);
    ASSERT_EQ(Current(), "BoxAPauseTimeAttack");
    for (const std::string& event : c.events) Post(event.c_str());
    EXPECT_EQ(Current(), c.current);
  }
}

TEST_F(RaceGraph, TheQuickRaceBoxHasItsOwnEngineerEvent) {
  ToRaceStart(1);
  ASSERT_EQ(Current(), "BoxAPauseQuickRace");
  Post("BTN_engeneer");
  EXPECT_EQ(Current(), "BoxAPauseQuickRace");
  Post("BTN_engineer");
  EXPECT_EQ(Current(), "ZBoxEngineer");
}

// The first free practice of a weekend opens on the track's intro page,
// with or without a movie to play; the page's "FMV_END" (at once, or on a
// skip) moves on to the race's loading.
TEST_F(RaceGraph, TheWeekendIntroPageLeadsOnToTheRace) {
  for (const char* movie : {static_cast<const char*>(nullptr), "intro_track.bik"}) {
    SCOPED_TRACE(movie ? movie : "no movie");
    TearDown();
    SetUp();
    database.introMovie = movie;
    ASSERT_NO_FATAL_FAILURE(BootToMainPage());
    Post("BTN_singlep");
    Post("BTN_action");
    SetMode(3, 2);
    Post("ZMODE_ONLYRNDR");
    Frame();
    ASSERT_EQ(Current(), "StartIntroMovie");
    Post("ZMODE_NORMAL");
    EXPECT_EQ(Current(), "ZSIntroMovie") << StatePath();
    Walked();
    // The intro page asks as a page does: through the menus' behaviour.
    CKD_ZFSMTransitionBehaviour pageAsk(controller);
    EXPECT_NE(pageAsk.CanTransit("FMV_END"), IKD_ZTransitionBehaviour::eRefused);
    EXPECT_TRUE(pageAsk.DoTransition("FMV_END"));
    Settle();
    EXPECT_EQ(Walked().front(), "EndIntroMovie") << StatePath();
  }
}

}  // namespace
