// The online flow walked through the whole graph against a stand-in for
// online play, where a walk needs a state the real manager does not reach
// on demand: every login report, the way into the online menus and out
// again, the lobby's ways back, the error state's choices, and the online
// race's routes by match kind and pending error. The walks on the real
// manager and pages are the OnlineFlowPages, OnlineFlowRacePages and
// OnlineFlowErrorWalks tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/flow/OnlineFlowStates.h"
#include "gamelib/shell/tests/OnlineFakes.h"

namespace {

using Walk = std::vector<std::string>;
using flowtest::FakeOnlineManager;
using flowtest::FakeOnlineSession;

class OnlineFlow : public flowtest::GraphWalkOnline {
 protected:
  void ToMainPage() {
    Boot();
    Post("ZMODE_NORMAL");
    ASSERT_EQ(Current(), "ZStartView");
    scene.resourcesReady = scene.boxReady = scene.boxLoaded = true;
    Post("BTN_start");
    ASSERT_EQ(Current(), "ZMainPage");
    DisableSaving();
    Walked();
  }
  // Logged in (kind 3) and through the online loading to the game-mode page.
  void ToOnlineMenu() {
    ToMainPage();
    Post("BTN_multip");
    ASSERT_EQ(Current(), "CheckOnlineLogin");
    manager.NotifyListeners(eOLResult_LoginFinished, 3);
    Settle();
    PlayNotified();
    ASSERT_EQ(Current(), "LoadingStart");
    Post("ZMODE_ONLYRNDR");
    Frame();  // the box riders go at the synchronisation point
    Post("ZMODE_NORMAL");
    ASSERT_EQ(Current(), "GameModeSelectionPage");
    Walked();
  }
  // A quick match's lobby.
  void ToLobby(int32_t entryKind = IKD_OnlineManager::kLobbyQuickMatch) {
    ToOnlineMenu();
    manager.lobbyKind = entryKind;
    Post("GOTO_ACTION_SEL");
    Post("GOTO_LOBBY");
    ASSERT_EQ(Current(), "LobbyPage");
    Walked();
  }
  // The online race running, in game mode 10 unless told.
  void ToOnlineGame(int32_t mode = 10) {
    ToLobby();
    SetOnlineMode(mode);
    manager.hasSession = true;
    Post("GOTO_RACE");
    ASSERT_EQ(Current(), "LoadingToRaceStart");
    Post("ZMODE_ONLYRNDR");
    Post("ZMODE_NORMAL");
    Walked();
  }
};

TEST_F(OnlineFlow, LoginReportsReachTheMainPageByKind) {
  struct SCase {
    int32_t type, kind;
    const char* heard;  // what the main page's view hears ("" nothing: still checking)
    int32_t mode;
    int32_t loginError;
  };
  const SCase kCases[] = {
      {eOLResult_LoginFinished, 3, "LOGGED_IN", 10, 0},
      {eOLResult_LoginFinished, 1, "LOGGED_IN_SILVER", 10, 0},
      {eOLResult_LoginFinished, 2, "LOGGEDIN_NOCHAT", 0, 0},
      {eOLResult_LoginFinished, 9, "", 0, 0},
      {eOLResult_LoginFailed, 13, "LOGIN_ERROR", 0, 13},
      {30, 3, "", 0, 0},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.kind);
    TearDown();
    SetUp();
    ToMainPage();
    Post("BTN_multip");
    ASSERT_EQ(Current(), "CheckOnlineLogin");
    EXPECT_TRUE(manager.HasListener(controller->GetCurrentState()));
    // Nobody else speaks for the manager.
    FakeOnlineManager other;
    other.AddListener(controller->GetCurrentState());
    other.NotifyListeners(eOLResult_LoginFinished, 3);
    other.RemoveAllListeners();
    Settle();
    ASSERT_EQ(Current(), "CheckOnlineLogin");
    manager.NotifyListeners(c.type, c.kind);
    Settle();
    EXPECT_EQ(olDatabase.mode, c.mode);
    EXPECT_EQ(GameFlowFlags().m_iLoginErrorCode, c.loginError);
    if (*c.heard) {
      EXPECT_EQ(Current(), "ZMainPage");
      EXPECT_EQ(Notified(), c.heard);
      EXPECT_EQ(manager.GetListenerCount(), 0u);
    } else {
      EXPECT_EQ(Current(), "CheckOnlineLogin");
    }
  }
}

// A login that cannot start, and no online manager at all, end in the
// main page's login error dialog; the online menu stays closed.
TEST_F(OnlineFlow, ALoginThatCannotStartShowsItsErrorAndStaysOnTheMainPage) {
  struct SCase {
    bool manager;
    SKD_OnlineAnswer answer;
    const char* message;
  };
  const SCase kCases[] = {
      {false, {}, "OL_DIALOG_GENERIC_LOGIN_ERROR"},
      {true, {eOLResult_LoginFailed, 11}, "OL_DIALOG_INVALID_CONFIGURATION"},
      {true, {eOLResult_LoginFailed, 0}, "OL_DIALOG_GENERIC_LOGIN_ERROR"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    if (!c.manager) WithoutManager();
    manager.loginAnswer = c.answer;
    ToMainPage();
    Post("BTN_multip");
    ASSERT_EQ(Current(), "ZMainPage");
    ASSERT_EQ(Notified(), "LOGIN_ERROR");
    PlayNotified();
    ASSERT_EQ(Current(), "OnlineError");
    EXPECT_TRUE(ShowsMessage(controller->GetCurrentState(), c.message));
    EXPECT_EQ(GameFlowFlags().m_iLoginErrorCode, 0);
    Post("BTN_CHOICE1");
    EXPECT_EQ(Current(), "ZMainPage");
    EXPECT_EQ(olDatabase.mode, 0);
  }
}

TEST_F(OnlineFlow, TheOnlineMenusOpenThroughTheirLoadingAndCloseThroughTheirOwn) {
  ToMainPage();
  Post("BTN_multip");
  manager.NotifyListeners(eOLResult_LoginFinished, 3);
  Settle();
  Walked();
  PlayNotified();
  EXPECT_EQ(Walked(), (Walk{"CamAnimToMultiplayer", "LoadingStart"}));
  EXPECT_EQ(StatePath(), "ZOnlineMenu/GrpZOnline/OnEnterLoading/GrpOLOnEnterLoading/LoadingStart");
  Post("ZMODE_ONLYRNDR");
  EXPECT_EQ(Current(), "UnloadBoxRiders");
  Frame();
  Post("ZMODE_NORMAL");
  EXPECT_EQ(Walked(), (Walk{"UnloadBoxRiders", "PreloadOnlinePages", "LoadingEnd", "GameModeSelectionPage"}));
  EXPECT_EQ(StatePath(), "ZOnlineMenu/GrpZOnline/OnlinePagesBackground/GameModeSelectionPage");

  // Back: the autosave (saving is off), the game mode reset, a skipped
  // frame, the online pages released, the loading back to the main menu.
  Post("PCBTN_BACK");
  EXPECT_EQ(Current(), "SkipAFrame");
  EXPECT_EQ(manager.logouts, 0);
  Frame();
  EXPECT_EQ(Current(), "ZLoadingBackFromOnline");
  // Leaving the group logs out and forgets the race; the online pages were
  // released by the way out already, and a second release finds nothing.
  EXPECT_EQ(manager.logouts, 1);
  EXPECT_EQ(olDatabase.raceResets, 1);
  Post("ZMODE_ONLYRNDR");
  EXPECT_EQ(Walked(), (Walk{"InitSlots", "GameModeResetAndExitState", "SkipAFrame", "UnloadOnlinePages",
                            "ZLoadingBackFromOnline", "ZBackFromOnline", "IsEndLoadingNeeded", "ZEndLoading"}));
}

TEST_F(OnlineFlow, TheMenusPagesAndDialogsFollowTheirEvents) {
  ToOnlineMenu();
  struct SStep {
    const char* event;
    const char* then;
  };
  const SStep kSteps[] = {
      {"GOTO_LEADERB", "OnlineStatisticsState"}, {"BTN_champ", "OnlineStatisticsChamp"},
      {"NOTHING_FOUND", "NoLeaderboardFoundDialog"}, {"BTN_CHOICE1", "OnlineStatisticsChamp"},
      {"PCBTN_BACK", "OnlineStatisticsState"}, {"PCBTN_BACK", "GameModeSelectionPage"},
      {"OL_NO_GAME_PRIV", "OnlineDlgSilverAccount"}, {"BTN_CHOICE1", "GameModeSelectionPage"},
      {"GOTO_ACTION_SEL", "ActionSelectionPage"}, {"NOTHING_FOUND", "NoRoomFoundDialog"},
      {"BTN_CHOICE1", "ActionSelectionPage"}, {"BTN_personal", "JoinCustomMatchPage"},
      {"GOTO_MATCH_LIST", "RoomListPage"}, {"GO_BACK", "JoinCustomMatchPage"},
      {"PCBTN_BACK", "ActionSelectionPage"}, {"BTN_creats", "CreateCustomMatchPage"},
      {"PCBTN_CONFIRM", "LobbyPage"}, {"CONFIRM_LEAVE", "ConfirmLeaveLobbyDialog"},
  };
  for (const SStep& step : kSteps) {
    SCOPED_TRACE(step.event);
    Post(step.event);
    ASSERT_EQ(Current(), step.then);
  }
  EXPECT_EQ(StatePath(),
            "ZOnlineMenu/GrpZOnline/OnlinePagesBackground/LobbyChooser/LobbyPage/ConfirmLeaveLobbyDialog");
  // Not a team championship: the standard lobby.
  EXPECT_STREQ(GameFlowFlags().m_szLobbyPage, "Menu\\mp_wroom_std.mwf");
  // Leaving the room is the lobby view's to do.
  Post("BTN_CHOICE1");
  EXPECT_EQ(Current(), "LobbyPage");
  EXPECT_EQ(Notified(), "LEAVE_ROOM");
}

// The pages whose screen depends on the state open with the state's own
// factory; the others with the menu player's.
TEST_F(OnlineFlow, StatePagesOpenWithTheirOwnFactories) {
  ToOnlineMenu();
  const struct {
    const char* event;
    const char* load;
  } kSteps[] = {
      {"GOTO_ACTION_SEL", "Menu.LoadPage Menu\\ol_menu.mwf 0 factory"},
      {"BTN_personal", "Menu.LoadPage Menu\\mp_free_creates.mwf 0 factory"},
      {"PCBTN_BACK", "Menu.LoadPage Menu\\ol_menu.mwf 0 factory"},
      {"BTN_creats", "Menu.LoadPage Menu\\mp_free_creates.mwf 0 factory"},
      {"PCBTN_BACK", "Menu.LoadPage Menu\\ol_menu.mwf 0 factory"},
      {"PCBTN_BACK", "Menu.LoadPage Menu\\mp_gamemode_sel.mwf 0 default"},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.event);
    const size_t mark = fakes.log.calls.size();
    Post(step.event);
    const std::vector<std::string> since(fakes.log.calls.begin() + static_cast<std::ptrdiff_t>(mark),
                                         fakes.log.calls.end());
    EXPECT_NE(std::find(since.begin(), since.end(), step.load), since.end()) << ::testing::PrintToString(since);
  }
}

TEST_F(OnlineFlow, TheCustomisePageOpensWithItsFactoryAndGoesBackOrToTheRace) {
  ToLobby();
  manager.hasSession = true;
  // Back to the lobby the first time, on to the race the second.
  for (const char* leave : {"PCBTN_BACK", "GOTO_RACE"}) {
    SCOPED_TRACE(leave);
    // The page hears labels one at a time: the last one was heard.
    dialogs.pendingLabel.clear();
    const size_t mark = fakes.log.calls.size();
    Post("CUSTOMIZE");
    const std::vector<std::string> since(fakes.log.calls.begin() + static_cast<std::ptrdiff_t>(mark),
                                         fakes.log.calls.end());
    EXPECT_NE(std::find(since.begin(), since.end(), "Menu.LoadPage Menu\\ol_menu.mwf 0 factory"), since.end())
        << ::testing::PrintToString(since);
    ASSERT_EQ(Current(), "BikeSaveView");
    Post(leave);
    EXPECT_EQ(Current(), std::string(leave) == "GOTO_RACE" ? "LoadingToRaceStart" : "LobbyPage");
  }
}

TEST_F(OnlineFlow, TheLobbyGoesBackTheWayItWasEntered) {
  struct SCase {
    int32_t entry;
    Walk walk;
    int searches;
  };
  const SCase kCases[] = {
      {IKD_OnlineManager::kLobbyQuickMatch, {"ActionSelectionPage"}, 0},
      {IKD_OnlineManager::kLobbyCreated, {"CreateCustomMatchPage"}, 0},
      {IKD_OnlineManager::kLobbyFromRoomList, {"UpdateMatchListState", "RoomListPage"}, 1},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.entry);
    TearDown();
    SetUp();
    ToLobby(c.entry);
    Post("GO_BACK");
    EXPECT_EQ(Walked(), c.walk);
    EXPECT_EQ(manager.searches, c.searches);
  }
}

TEST_F(OnlineFlow, TheCreationPageConfirmsToTheTrackChoiceOnlyInAChampionship) {
  for (int32_t mode : {10, 11}) {
    SCOPED_TRACE(mode);
    TearDown();
    SetUp();
    ToOnlineMenu();
    SetOnlineMode(mode);
    Post("GOTO_ACTION_SEL");
    Post("BTN_creats");
    Post("PCBTN_CONFIRM");
    EXPECT_EQ(Current(), mode == 11 ? "ChampTrackSelPage" : "LobbyPage");
  }
}

// The error state's choice: a matchmaking error first, then a session
// error (the host alone keeps the kind it had), else a general error. The
// real manager's walks raise the first two; these cases need a stand-in:
// both errors at once, the host alone outside a race, and no error.
TEST_F(OnlineFlow, TheMainOnlineErrorRoutesByThePendingError) {
  struct SCase {
    bool mm, session, host;
    const char* dialog;
    int32_t kind;
    const char* after;  // where the dialog's button leads
  };
  const SCase kCases[] = {
      {true, true, false, "OnlineMMErrorDialog", 1, "SkipAFrame"},
      {false, true, true, "AloneDialog", 7, "GameModeSelectionPage"},
      {false, false, false, "OnlineManagedErrorDialog", 2, "GameModeSelectionPage"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.dialog);
    TearDown();
    SetUp();
    ToOnlineMenu();
    GameFlowFlags().m_iOnlineErrorKind = 7;  // whatever the kind was before
    manager.matchmakingError = c.mm;
    manager.sessionError = c.session;
    manager.matchHost = c.host;
    manager.errors.push_back({3, 18});
    Post("OL_MAINERROR");
    ASSERT_EQ(Current(), c.dialog);
    EXPECT_NE(StatePath().find("GameModeSelectionPage/Global/MainOnlineError/"), std::string::npos) << StatePath();
    EXPECT_EQ(GameFlowFlags().m_iOnlineErrorKind, c.kind);
    EXPECT_FALSE(manager.notifying);
    if (!c.host) {
      EXPECT_TRUE(ShowsMessage(controller->GetCurrentState(), "OL_DIALOG_KICKED"));
    }
    EXPECT_TRUE(manager.errors.empty());
    Post("BTN_CHOICE1");
    EXPECT_EQ(Current(), c.after);
    EXPECT_TRUE(manager.notifying);
  }
}

// ---- the online race ----

TEST_F(OnlineFlow, AnOnlineRaceRunsFromTheLobbyAndBack) {
  ToLobby();
  manager.hasSession = true;
  olDatabase.hasTrack = true;
  Post("GOTO_RACE");
  EXPECT_EQ(Walked(), (Walk{"ResetOnlineError", "OnlineSessionGotoRace", "LoadingToRaceStart"}));
  EXPECT_EQ(manager.session.raceSetups, 1);
  EXPECT_EQ(controller->m_bOutOfRace, 0);
  Post("ZMODE_ONLYRNDR");
  Post("ZMODE_NORMAL");
  EXPECT_EQ(Walked(), (Walk{"SetRaceSettings", "Race", "LoadBox", "LoadingToRaceEnd", "GameLoaded", "Game"}));
  EXPECT_EQ(StatePath(),
            "ZOnlineMenu/GrpZOnline/OnlineRace/BuildOnlineRace/PlyxOverprint/Race/DisableAntialias/"
            "EnableOnlineOverprint/Game");
  EXPECT_TRUE(manager.overprint.shown);
  Post("OL_END_RACE");
  EXPECT_EQ(Walked(), (Walk{"QuitTheRace", "LoadingFromRaceStart"}));
  EXPECT_FALSE(manager.hostErrorsSuppressed);
  EXPECT_FALSE(manager.overprint.shown);
  Post("ZMODE_ONLYRNDR");
  Frame();  // the track goes at the synchronisation point
  Post("ZMODE_NORMAL");
  EXPECT_EQ(Walked(), (Walk{"RemoveTrack", "LoadingFromRaceEnd", "GameModeSelectionPage"}));
  EXPECT_EQ(controller->m_bOutOfRace, 1);
}

// After the race: a custom match past its race goes back to its lobby,
// the errors leave by their own ways.
TEST_F(OnlineFlow, TheRaceEndsWhereItsMatchAndErrorSay) {
  struct SCase {
    int32_t matchKind;
    bool postRace;
    int32_t errorKind;
    const char* end;
  };
  const SCase kCases[] = {
      {1, true, 0, "LobbyPage"},
      {1, false, 0, "GameModeSelectionPage"},
      {0, true, 0, "GameModeSelectionPage"},
      {1, true, 2, "GameModeSelectionPage"},
      {1, true, 1, "SkipAFrame"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.matchKind << c.postRace << c.errorKind);
    TearDown();
    SetUp();
    ToOnlineGame();
    olDatabase.matchKind = c.matchKind;
    manager.postRace = c.postRace;
    Post("OL_END_RACE");
    GameFlowFlags().m_iOnlineErrorKind = c.errorKind;
    Post("ZMODE_ONLYRNDR");
    Frame();
    Post("ZMODE_NORMAL");
    EXPECT_EQ(Current(), c.end);
    EXPECT_EQ(controller->m_bOutOfRace, 1);
  }
}

TEST_F(OnlineFlow, WithoutASessionTheRaceGoesToTheGameErrorAndLeaves) {
  ToLobby();
  manager.hasSession = false;
  Post("GOTO_RACE");
  EXPECT_EQ(Walked(), (Walk{"ResetOnlineError", "OnlineSessionGotoRace", "GameOnlineError", "GameErrorDialog"}));
  EXPECT_EQ(GameFlowFlags().m_iOnlineErrorKind, 2);
  Post("BTN_CHOICE1");
  Post("ZMODE_ONLYRNDR");
  Frame();
  Post("ZMODE_NORMAL");
  EXPECT_EQ(Walked(), (Walk{"QuitTheRace", "LoadingFromRaceStart", "RemoveTrack", "LoadingFromRaceEnd",
                            "GameModeSelectionPage"}));
  EXPECT_EQ(controller->m_bOutOfRace, 1);
}

TEST_F(OnlineFlow, LeavingTheMatchWaitsForTheSessionToLeave) {
  ToOnlineGame();
  Post("CONFIRM_LEAVE");
  ASSERT_EQ(Current(), "OnlineConfirmLeaveDialog");
  Post("BTN_CHOICE1");
  ASSERT_EQ(Current(), "LeaveOnlineMatch");
  EXPECT_EQ(manager.session.lobbyTimerResets, 1);
  EXPECT_EQ(manager.session.leaves, 1);
  EXPECT_TRUE(manager.helper.IsWaitShown());
  // Another sender, another report, or an online error pending: it waits.
  FakeOnlineSession other;
  other.AddListener(controller->GetCurrentState());
  other.NotifyListeners(IKD_OnlineSession::kLeftMatch, 0);
  other.RemoveAllListeners();
  manager.session.NotifyListeners(1, 0);
  GameFlowFlags().m_iOnlineErrorKind = 2;
  manager.session.NotifyListeners(IKD_OnlineSession::kLeftMatch, 0);
  Settle();
  EXPECT_EQ(Current(), "LeaveOnlineMatch");
  GameFlowFlags().m_iOnlineErrorKind = 0;
  manager.session.NotifyListeners(IKD_OnlineSession::kLeftMatch, 0);
  Settle();
  EXPECT_EQ(Current(), "LoadingFromRaceStart");
  EXPECT_EQ(manager.session.GetListenerCount(), 0u);
  // The overlay's minimum time has not run out: its close waits for it.
  EXPECT_TRUE(manager.helper.IsClosePending());
}

}  // namespace
