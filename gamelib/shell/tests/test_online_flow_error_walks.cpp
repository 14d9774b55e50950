// The online flow's error and pause walks on the game's own online pages,
// with the game's one online manager and session over a fake online
// service (the fixture's header says what is real): errors arise as they
// do in play (a kick, a host left alone, a host gone) and reach the flow
// through the manager's gate; the race's pause dialogs and pit box leave
// the match through the real session.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "gamelib/online/screens/CKD_ZVOLGameModeSelection.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyStd.h"
#include "gamelib/shell/dialogs/CZDialog.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/tests/OnlineFlowPagesFixture.h"
#include "libs/plyxplayer/ZID.h"

namespace {

using Walk = std::vector<std::string>;

class OnlineFlowErrorWalks : public flowtest::OnlinePagesWalk {
 protected:
  // The key the current dialog's message shows.
  bool ShowsMessage(const char* key) {
    auto* dialog = dynamic_cast<CZDialog*>(controller->GetCurrentState());
    return dialog && !dialog->GetMessage()->IsEmpty() && dialog->GetMessage()->GetKey() == CKD_ZID::Compute(key);
  }
  bool Passed(const Walk& walk, const char* state) { return std::find(walk.begin(), walk.end(), state) != walk.end(); }
  // Posts each event and checks the state it leads to ("A|B": either).
  struct Step {
    const char* event;
    const char* then;
  };
  template <size_t N>
  void PostSteps(const Step (&steps)[N]) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.event);
      Post(step.event);
      const std::string then = step.then;
      if (then.find('|') == std::string::npos)
        ASSERT_EQ(Current(), then);
      else
        ASSERT_NE(then.find(Current()), std::string::npos) << Current();
    }
  }
  // As a guest in another copy's lobby, both ready, the host starts: the
  // race runs.
  void ToJoinedRace() {
    ASSERT_NO_FATAL_FAILURE(QuickMatchIntoOthersLobby());
    Press("PCBTN_CONFIRM");  // ready
    other->Session()->SetReady(true);
    ASSERT_TRUE(PumpUntil([&] { return other->Session()->AreAllPlayersReady(); }));
    other->Session()->StartGame();
    ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingToRaceStart"; })) << Current();
    Post("ZMODE_ONLYRNDR");
    Post("ZMODE_NORMAL");
    ASSERT_EQ(Current(), "Game");
  }
  // The race's loading out ends where the flow goes next.
  void LoadOutOfTheRace() {
    Post("ZMODE_ONLYRNDR");
    Frame();
    Post("ZMODE_NORMAL");
  }
};

// The host kicks this machine from its lobby: the matchmaker's error
// reaches the flow, its dialog says so, and online play closes.
TEST_F(OnlineFlowErrorWalks, AKickFromTheLobbyShowsTheMatchmakersErrorAndLeavesOnlinePlay) {
  ASSERT_NO_FATAL_FAILURE(QuickMatchIntoOthersLobby());
  Walked();
  other->MM().KickPlayer(0x1111, 0);
  ASSERT_TRUE(PumpUntil([&] { return Current() == "OnlineMMErrorDialog"; })) << Current();
  EXPECT_NE(StatePath().find("/Global/MainOnlineError/"), std::string::npos) << StatePath();
  EXPECT_TRUE(ShowsMessage("OL_DIALOG_KICKED"));
  EXPECT_EQ(GameFlowFlags().m_iOnlineErrorKind, 1);
  Post("BTN_CHOICE1");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "ZLoadingBackFromOnline"; })) << Current();
  EXPECT_EQ(Manager().GetSession(), nullptr);
  EXPECT_FALSE(Manager().GetMatchMaker()->IsLoggedIn());
}

// The guest leaves the race: the host, left alone, is told over the race
// and races on.
TEST_F(OnlineFlowErrorWalks, TheHostLeftAloneInTheRaceIsToldAndRacesOn) {
  ASSERT_NO_FATAL_FAILURE(ToHostedRace());
  ASSERT_EQ(Current(), "Game");
  Walked();
  other->Session()->Leave();
  ASSERT_TRUE(PumpUntil([&] { return Current() == "HostAloneDialog"; })) << Current();
  EXPECT_NE(StatePath().find("/Game/Global/GameOnlineError/"), std::string::npos) << StatePath();
  Post("BTN_CHOICE1");
  EXPECT_TRUE(PumpUntil([&] { return Current() == "Game"; })) << Current();
  EXPECT_NE(Manager().GetSession(), nullptr);
}

// The host leaves the race: the guest is told, and its race ends back on
// the game-mode menu (the match is gone).
TEST_F(OnlineFlowErrorWalks, AGuestWhoseHostLeavesTheRaceIsToldAndQuitsIt) {
  ASSERT_NO_FATAL_FAILURE(ToJoinedRace());
  Walked();
  other->Session()->Leave();
  ASSERT_TRUE(PumpUntil([&] { return Current() == "GameErrorDialog"; })) << Current();
  EXPECT_NE(StatePath().find("/Game/Global/GameOnlineError/"), std::string::npos) << StatePath();
  EXPECT_TRUE(ShowsMessage("OL_DIALOG_HOST_CONN_LOST_IN_GAME") || ShowsMessage("OL_DIALOG_HOST_CONN_LOST"));
  Post("BTN_CHOICE1");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingFromRaceStart"; })) << Current();
  LoadOutOfTheRace();
  EXPECT_TRUE(ShowsPage("GameModeSelectionPage", typeid(CKD_ZVOLGameModeSelection))) << Current();
  EXPECT_TRUE(PumpUntil([&] { return Manager().GetSession() == nullptr; }));
}

// The host kicks this machine during the race: the error quits the race,
// and online play closes after the loading out of it.
TEST_F(OnlineFlowErrorWalks, AKickDuringTheRaceQuitsItAndOnlinePlay) {
  ASSERT_NO_FATAL_FAILURE(ToJoinedRace());
  other->MM().KickPlayer(0x1111, 0);
  ASSERT_TRUE(PumpUntil([&] { return Current() == "GameErrorDialog"; })) << Current();
  EXPECT_TRUE(ShowsMessage("OL_DIALOG_KICKED"));
  Post("BTN_CHOICE1");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingFromRaceStart"; })) << Current();
  LoadOutOfTheRace();
  EXPECT_TRUE(PumpUntil([&] { return Current() == "ZLoadingBackFromOnline"; })) << Current();
  EXPECT_EQ(Manager().GetSession(), nullptr);
}

// The race's pause dialog: the rumble question goes back to it (its third
// button unanswered, its No applied), its leave asks first, and Yes leaves
// the match through the session.
TEST_F(OnlineFlowErrorWalks, ThePauseDialogAsksAndLeavesTheMatchThroughTheSession) {
  ASSERT_NO_FATAL_FAILURE(ToHostedRace());
  const Step kSteps[] = {
      {"OPTIONS", "RaceOptionsDialog"},         {"BTN_CHOICE2", "RumbleOnOff|RumbleOffOn"},
      {"BTN_CHOICE3", "RaceOptionsDialog"},     {"BTN_CHOICE2", "RumbleOnOff|RumbleOffOn"},
      {"BTN_CHOICE2", "RaceOptionsDialog"},     {"BTN_CHOICE3", "OnlineConfirmExitDialog"},
      {"BTN_CHOICE2", "RaceOptionsDialog"},     {"BTN_CHOICE1", "Game"},
      {"OPTIONS", "RaceOptionsDialog"},         {"BTN_CHOICE3", "OnlineConfirmExitDialog"},
  };
  ASSERT_NO_FATAL_FAILURE(PostSteps(kSteps));
  EXPECT_EQ(GameFlowFlags().m_bRumbleAnswer, 0) << "the rumble's No applied";
  EXPECT_NE(Manager().GetSession(), nullptr);
  Walked();
  Post("BTN_CHOICE1");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingFromRaceStart"; })) << Current();
  EXPECT_TRUE(Passed(Walked(), "LeaveOnlineMatch"));
  EXPECT_EQ(Manager().GetSession(), nullptr);
  EXPECT_EQ(Manager().GetMatchMaker()->GetState(), NET::MM_STATE_IDLE);
  EXPECT_TRUE(PumpUntil([&] { return other->Session() == nullptr || other->Session()->GetPlayerCount() == 1; }));
}

// A championship's race opens in the pit box: going on races; every other
// way out of the box leaves the match through the session.
TEST_F(OnlineFlowErrorWalks, EveryPitBoxExitButContinueLeavesTheMatch) {
  struct SCase {
    const char* exit;
    std::vector<const char*> events;
    const char* then;
  };
  const SCase kCases[] = {
      {"CONTINUE", {"BTN_race", "CHANGE_SCENE"}, "Game"},
      {"EXIT_WEEKEND", {"PCBTN_BACK", "BTN_CHOICE2"}, "LoadingFromRaceStart"},
      {"CHANGE_SESSION", {"BTN_track", "BTN_session", "TAB_CHNGSESSION"}, "LoadingFromRaceStart"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.exit);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(ToHostedLobby());
    ASSERT_NO_FATAL_FAILURE(GuestJoins());
    olDatabase.mode = 11;  // the flow's championship (the match itself is a quick race)
    ASSERT_NO_FATAL_FAILURE(ToRaceFromLobby());
    PlayLabel();  // the box's autosave (saving is off)
    ASSERT_NE(StatePath().find("Game/PauseInBox/InBoxRacePause/"), std::string::npos) << StatePath();
    Walked();
    for (const char* event : c.events) Post(event);
    ASSERT_TRUE(PumpUntil([&] { return Current() == c.then; })) << Current();
    const bool left = Passed(Walked(), "LeaveOnlineMatch");
    EXPECT_EQ(left, std::string(c.exit) != "CONTINUE");
    EXPECT_EQ(Manager().GetSession() == nullptr, left);
  }
}

// In a championship's qualifying the pause dialog also offers the box;
// leaving asks first and No goes back to the qualifying's own dialog.
TEST_F(OnlineFlowErrorWalks, TheQualifyingsPauseOffersTheBoxAndAsksBeforeLeaving) {
  ASSERT_NO_FATAL_FAILURE(ToHostedLobby());
  ASSERT_NO_FATAL_FAILURE(GuestJoins());
  olDatabase.mode = 11;
  ASSERT_NO_FATAL_FAILURE(ToRaceFromLobby());
  PlayLabel();
  Post("BTN_race");
  Post("CHANGE_SCENE");
  ASSERT_EQ(Current(), "Game");
  olDatabase.onlineKind = 3;  // qualifying
  const Step kSteps[] = {
      {"OPTIONS", "QualificationOptionsDialog"},   {"BTN_CHOICE4", "OnlineConfirmExitDialog"},
      {"BTN_CHOICE2", "QualificationOptionsDialog"}, {"BTN_CHOICE3", "RumbleOnOff|RumbleOffOn"},
      {"BTN_CHOICE3", "QualificationOptionsDialog"}, {"FORCE_END_RACE", "Game"},
  };
  ASSERT_NO_FATAL_FAILURE(PostSteps(kSteps));
  EXPECT_NE(Manager().GetSession(), nullptr);
}

}  // namespace
