// The online states and helpers one at a time: the error dialogs' texts,
// the championship's end of race, the lobby views' wait overlay, the
// session's player look-ups and the online manager's creation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/shell/adapters/CKD_OLBaseViewHelper.h"
#include "gamelib/shell/app/CQRB09App.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/flow/OnlineFlowStates.h"
#include "gamelib/shell/adapters/OnlineManagerLink.h"
#include "gamelib/shell/tests/OnlineFakes.h"

namespace {

using ONLINE::FSM::CKD_OLErrorDialog;
using ONLINE::FSM::CKD_OLProfileErrorDialog;

// Puts a fake database and a fake online manager into Shell::Neighbours() for the length of a
// test. Both fakes are members of the fixture, so a test that calls TearDown() and SetUp() between
// table rows renews the base environment but keeps whatever the previous row wrote into them. Such
// loops have to set again the fields their row depends on.
class OnlineStates : public flowtest::FlowEnv {
 protected:
  OnlineStates() : olDatabase(&fakes.log) {}
  void SetUp() override {
    flowtest::FlowEnv::SetUp();
    // Saved after the base's set-up, so that TearDown puts back the pointers that set-up left in
    // place.
    m_poSavedDatabase = Shell::Neighbours().database;
    m_poSavedManager = Shell::Neighbours().onlineManager;
    Shell::Neighbours().database = &olDatabase;
    Shell::Neighbours().onlineManager = &manager;
  }
  void TearDown() override {
    // The saved pointers go back before the base tears down, so the base finds its own neighbours
    // and not this fixture's fakes.
    Shell::Neighbours().onlineManager = m_poSavedManager;
    Shell::Neighbours().database = m_poSavedDatabase;
    flowtest::FlowEnv::TearDown();
  }

  flowtest::FakeOnlineManager manager;
  flowtest::OnlineFlowDatabase olDatabase;

 private:
  IKD_GameDatabase* m_poSavedDatabase = nullptr;
  IKD_OnlineManager* m_poSavedManager = nullptr;
};

// ChooseMessage is static and reads the session through the neighbours, so one environment serves
// the whole table and only the fakes' fields change from row to row.
TEST_F(OnlineStates, TheErrorDialogsTextFollowsTypeCodeAndSession) {
  enum ESession { kNone, kLobby, kInGame, kHost };
  struct SCase {
    int32_t type, code;
    ESession session;
    int32_t matchKind;
    const char* text;
  };
  // The same code can read differently by type: 19 is a failed negotiation under type 26 but a
  // firewall message under 30. Under type 30, codes 18 to 20 name their own text, while code 3
  // depends on whether the session is in game. Type 29 in game loses its in-game text when
  // matchKind is 1. The last row, an unknown type and code, falls back to the lost service
  // connection.
  const SCase kCases[] = {
      {26, 1, kNone, 0, "OL_DIALOG_ROOM_FULL"},
      {27, 2, kNone, 0, "OL_DIALOG_GAME_STARTED"},
      {26, 19, kNone, 0, "OL_DIALOG_HOST_NEGOTIATION_FAILED"},
      {27, 5, kInGame, 0, "OL_DIALOG_ERROR_CANT_JOIN"},
      {28, 0, kHost, 0, "OL_DIALOG_HOST_ALONE"},
      {29, 0, kInGame, 0, "OL_DIALOG_HOST_CONN_LOST_IN_GAME"},
      {29, 0, kInGame, 1, "OL_DIALOG_HOST_CONN_LOST"},
      {28, 0, kLobby, 0, "OL_DIALOG_HOST_CONN_LOST"},
      {28, 0, kNone, 0, "OL_DIALOG_HOST_CONN_LOST"},
      {30, 3, kInGame, 0, "OL_DIALOG_NETWORK_ERROR_IN_GAME"},
      {30, 3, kLobby, 0, "OL_DIALOG_NETWORK_ERROR"},
      {30, 18, kNone, 0, "OL_DIALOG_KICKED"},
      {30, 19, kNone, 0, "OL_DIALOG_FIREWALL_CONNECTION"},
      {30, 20, kNone, 0, "OL_DIALOG_ANOTHER_LOGGEDIN"},
      {23, 0, kInGame, 0, "OL_DIALOG_OLS_CONN_LOST_IN_GAME"},
      {23, 0, kNone, 0, "OL_DIALOG_OLS_CONN_LOST"},
      {-7, 99999, kNone, 0, "OL_DIALOG_OLS_CONN_LOST"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.code << " " << c.text);
    // A row sets one session state at a time: kLobby means a session that is neither in game nor
    // hosted, and kNone clears hasSession as well as both flags.
    manager.hasSession = c.session != kNone;
    manager.session.inGame = c.session == kInGame;
    manager.session.host = c.session == kHost;
    olDatabase.matchKind = c.matchKind;
    EXPECT_STREQ(CKD_OLErrorDialog::ChooseMessage({c.type, c.code}), c.text);
  }
  // Without a manager there is no session.
  Shell::Neighbours().onlineManager = nullptr;
  // The null pointer needs no undoing here, since TearDown restores the saved manager.
  EXPECT_STREQ(CKD_OLErrorDialog::ChooseMessage({30, 3}), "OL_DIALOG_NETWORK_ERROR");
}

TEST_F(OnlineStates, TheLoginErrorDialogsTextFollowsTheCode) {
  struct SCase {
    int32_t code;
    const char* text;
  };
  // The rows 0, 15 and -1 lie outside the codes with a text of their own, below them and in the
  // gap between 14 and 20, and get the generic text.
  const SCase kCases[] = {
      {11, "OL_DIALOG_INVALID_CONFIGURATION"}, {12, "OL_DIALOG_INVALID_PROFILE"},
      {13, "OL_DIALOG_INVALID_EMAIL"},         {14, "OL_DIALOG_INVALID_PWD"},
      {20, "OL_DIALOG_ANOTHER_LOGGEDIN"},      {21, "OL_DIALOG_SERV_TEMP_NOT_AVAIL"},
      {22, "OL_DIALOG_SERV_NOT_UNAVAIL"},      {0, "OL_DIALOG_GENERIC_LOGIN_ERROR"},
      {15, "OL_DIALOG_GENERIC_LOGIN_ERROR"},   {-1, "OL_DIALOG_GENERIC_LOGIN_ERROR"},
  };
  for (const SCase& c : kCases) EXPECT_STREQ(CKD_OLProfileErrorDialog::ChooseMessage(c.code), c.text) << c.code;
}

// A second error dialog in a row finds the error taken by the first.
TEST_F(OnlineStates, AnErrorIsTakenOnce) {
  // Just one error is queued. The first dialog uses it up, so the second finds the queue empty and
  // shows the same fallback text as an unknown error type.
  manager.errors.push_back({26, 1});
  auto* first = Own(new CKD_OLErrorDialog());
  first->SetName("First");
  Start(first, {"BTN_CHOICE1"});
  Run();
  EXPECT_EQ(first->GetMessage()->GetKey(), CKD_ZID::Compute("OL_DIALOG_ROOM_FULL"));
  auto* second = Own(new CKD_OLErrorDialog());
  second->SetName("Second");
  // The null condition leaves the transition to depend on the event alone, so NEXT leads straight
  // from the first dialog to the second.
  first->AddTransition("NEXT", static_cast<FSMCondition>(nullptr), second);
  controller->AddState(second);
  controller->SetEvent("NEXT", 1, 0);
  Run();
  ASSERT_EQ(controller->GetCurrentState(), second);
  EXPECT_EQ(second->GetMessage()->GetKey(), CKD_ZID::Compute("OL_DIALOG_OLS_CONN_LOST"));
}

// The host left alone pauses the race behind its dialog and resumes it on
// leaving; without a race it touches none.
TEST_F(OnlineStates, TheHostAloneDialogHoldsTheRaceWhileItIsUp) {
  for (bool withRace : {true, false}) {
    SCOPED_TRACE(withRace);
    TearDown();
    SetUp();
    IObject raceObject;
    race.race = withRace ? &raceObject : nullptr;
    // Remembers the log's length before the dialog starts, so that only calls made from here on
    // are compared.
    const size_t mark = fakes.log.calls.size();
    auto* dialog = Own(new ONLINE::FSM::CKD_OLHostAlone());
    dialog->SetName("Alone");
    Start(dialog, {"BTN_CHOICE1"});
    Run();
    controller->SetEvent("BTN_CHOICE1", 1, 0);
    EXPECT_EQ(Run(), "BTN_CHOICE1");
    std::vector<std::string> calls;
    // rfind with position 0 can match only at the start of the string, which makes it a prefix
    // test.
    for (const std::string& call : CallsSince(mark))
      if (call.rfind("Race.SetPause", 0) == 0) calls.push_back(call);
    // The comparison is exact in order and number: two pauses while the dialog is up, then one
    // release on leaving. A change that adds or drops a SetPause call fails here even if the race
    // ends up in the right state.
    if (withRace)
      EXPECT_EQ(calls, (std::vector<std::string>{"Race.SetPause 1 1", "Race.SetPause 1 1", "Race.SetPause 0 0"}));
    else
      EXPECT_TRUE(calls.empty());
    // raceObject dies at the end of this pass, so the fake must let go of its address first.
    race.race = nullptr;
  }
}

TEST_F(OnlineStates, TheChampionshipsEndOfRaceDecides) {
  struct SCase {
    bool active;
    int32_t races, current, events, session;
    bool qualifying;
    const char* event;
  };
  // The rows agree with this order of tests. An active championship ends when no races are left
  // (0) or current has reached events (5 of 5). Otherwise session 10 with qualifying set gives
  // GOTO_RACE, and anything else gives GOTO_NEXT. So 3 races left at 2 of 5 goes to the race in
  // session 10, but to the next session in session 3.
  const SCase kCases[] = {
      // One race left to run (the first of two is over): on to it.
      {true, 1, 1, 2, 10, false, "GOTO_NEXT"},
      {true, 0, 2, 2, 10, false, "GOTO_END"},
      {true, 0, 2, 5, 10, true, "GOTO_END"},
      {true, 3, 5, 5, 10, true, "GOTO_END"},
      {true, 3, 2, 5, 10, true, "GOTO_RACE"},
      {true, 3, 2, 5, 10, false, "GOTO_NEXT"},
      {true, 3, 2, 5, 3, true, "GOTO_NEXT"},
      // Inactive: never the end.
      {false, 1, 5, 5, 10, true, "GOTO_RACE"},
      {false, 0, 5, 5, 9, true, "GOTO_NEXT"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.active << " " << c.races << " " << c.current << " " << c.session);
    TearDown();
    SetUp();
    olDatabase.hasChampionship = true;
    // Filled by position, so the values must stay in the order of the championship record's
    // fields.
    olDatabase.championship = {c.active, c.races, c.current, c.events, c.session, c.qualifying};
    auto* state = Own(new ONLINE::FSM::CChampionshipEndRace());
    state->SetName("EndRace");
    Start(state, {"GOTO_END", "GOTO_RACE", "GOTO_NEXT"});
    EXPECT_EQ(Run(), c.event);
  }
}

TEST_F(OnlineStates, TheOverprintCountsDownOnlyInTheChampionshipsRace) {
  struct SCase {
    int32_t mode, session;
    float countdown;
  };
  // Both conditions are needed for the 60 second countdown: mode 11 with session 3 fails on the
  // session, and mode 10 with session 10 fails on the mode.
  const SCase kCases[] = {{11, 10, 60.0f}, {11, 3, -1.0f}, {10, 10, -1.0f}};
  for (const SCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.mode << "/" << c.session);
    TearDown();
    SetUp();
    // The fake manager outlives TearDown and SetUp, so without this reset the first row's
    // countdown of 60 would still be there for the second.
    manager.overprint = flowtest::FakeOverprint{};
    olDatabase.mode = c.mode;
    olDatabase.hasChampionship = true;
    olDatabase.championship.m_iSession = c.session;
    auto* state = Own(new ONLINE::FSM::COnlineOverprintEnabled());
    state->SetName("Overprint");
    Start(state, {"LEAVE"});
    Run();
    EXPECT_TRUE(manager.overprint.shown);
    EXPECT_EQ(manager.overprint.countdown, c.countdown);
    controller->SetEvent("LEAVE", 1, 0);
    EXPECT_EQ(Run(), "LEAVE");
    EXPECT_FALSE(manager.overprint.shown);
  }
}

// With no session to wait for, a single Run has to reach PROCEED, and the wait overlay must not be
// left showing.
TEST_F(OnlineStates, TheRaceExitWithoutASessionProceedsAtOnce) {
  manager.hasSession = false;
  auto* state = Own(new ONLINE::FSM::COnlineRaceExit());
  state->SetName("Exit");
  Start(state, {"PROCEED"});
  EXPECT_EQ(Run(), "PROCEED");
  EXPECT_FALSE(manager.helper.IsWaitShown());
}

TEST_F(OnlineStates, TheWaitOverlayClosesWhenForcedOrWhenItsTimeIsUp) {
  struct SCase {
    bool shown;
    float minimum;
    bool force;
    bool shownAfter, pendingAfter;
  };
  // Only the third row leaves a close pending: its minimum of one second has not passed and the
  // request is not forced. Forcing closes the same overlay at once, and a minimum of 0 lets an
  // ordinary request do so.
  const SCase kCases[] = {
      {false, 0.0f, false, false, false}, {false, 0.0f, true, false, false},
      {true, 1.0f, false, true, true},    {true, 1.0f, true, false, false},
      {true, 0.0f, false, false, false},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.shown << " " << c.minimum << " " << c.force);
    Shell::CKD_OLBaseViewHelper helper;
    if (c.shown) helper.StartWait(c.minimum);
    helper.RequestClose(c.force);
    EXPECT_EQ(helper.IsWaitShown(), c.shownAfter);
    EXPECT_EQ(helper.IsClosePending(), c.pendingAfter);
    // A pending close happens once the display time has run out.
    helper.Update(0.5f);
    // Half a second is still short of the one second minimum, so nothing has changed since the
    // request; the next 0.6 brings the total to 1.1 and the pending close takes effect.
    EXPECT_EQ(helper.IsWaitShown(), c.shownAfter);
    helper.Update(0.6f);
    EXPECT_FALSE(helper.IsWaitShown() && c.pendingAfter);
  }
}

// The players' list is asked afresh at every look-up; a player past the
// end, or one the session no longer holds, gives an empty handle.
TEST_F(OnlineStates, PlayerLookUpsFollowTheSessionsCurrentPlayers) {
  flowtest::FakeOnlineSession& session = manager.session;
  session.players = {11, 22, 33};
  session.local = 22;
  SKD_OLPlayerInfo info;
  // Compares addresses: the handle must point at the session's own element, not at a copy.
  EXPECT_EQ(session.GetLocalPlayerInfo(info).m_pRecord, &session.players[1]);
  EXPECT_EQ(info.m_bLocal, 1);
  EXPECT_EQ(session.GetPlayerInfoByIndex(info, 2).m_pRecord, &session.players[2]);
  EXPECT_EQ(info.m_bLocal, 0);
  // Erasing shifts the rest down, leaving 22 and 33. Index 1 now means 33, and index 2, valid a
  // moment ago, is past the end.
  session.players.erase(session.players.begin());  // 11 left
  EXPECT_EQ(session.GetPlayerInfoByIndex(info, 1).m_pRecord, &session.players[1]);
  EXPECT_TRUE(session.GetPlayerInfoByIndex(info, 2).IsEmpty());
  // The largest unsigned index must count as past the end and not wrap round or turn into -1.
  EXPECT_TRUE(session.GetPlayerInfoByIndex(info, 0xFFFFFFFFu).IsEmpty());
  // The count is exact and equals the four look-ups by index above, so another look-up added
  // before this line can break it.
  EXPECT_EQ(session.listBuilds, 4);
  session.local = 11;  // the local player is gone
  EXPECT_TRUE(session.GetLocalPlayerInfo(info).IsEmpty());
  // A failed look-up of the local player must not mark the info as local.
  EXPECT_EQ(info.m_bLocal, 0);
}

// The loading screens hold the manager's error notifications back; with
// no manager there is nothing to hold.
TEST_F(OnlineStates, LoadingScreensHoldTheManagersErrorsBack) {
  ORV::CQRB09App app;
  app.EnableOnlineErrors(false);
  EXPECT_FALSE(manager.notifying);
  app.EnableOnlineErrors(true);
  EXPECT_TRUE(manager.notifying);
  Shell::Neighbours().onlineManager = nullptr;
  app.EnableOnlineErrors(false);
  // Still true from the earlier call, which shows that the call without a manager did not reach
  // the fake.
  EXPECT_TRUE(manager.notifying);
}

// Stands apart from the flow environment because it tests the making of the manager itself. The
// maker functions are static so that their plain addresses can be handed over, and s_made records
// what Make built for comparison; it does not own it.
class OnlineManagerCreation : public testing::Test {
 protected:
  void TearDown() override {
    // Runs before the maker is cleared, while the Destroy that deletes the fake is still set. It
    // also follows a test that has already destroyed its manager, so it must accept having none.
    Shell::DestroyOnlineManager();
    Shell::SetOnlineManagerMaker({});
    s_made = nullptr;
  }
  static IKD_OnlineManager* Make() { return s_made = new flowtest::FakeOnlineManager(); }
  static IKD_OnlineManager* Fail() { return nullptr; }
  static void Destroy(IKD_OnlineManager* manager) { delete manager; }
  static IKD_OnlineManager* s_made;
};
IKD_OnlineManager* OnlineManagerCreation::s_made = nullptr;

TEST_F(OnlineManagerCreation, AManagerIsInstalledOnlyWhenItAndItsPoolCanBeHad) {
  Shell::CScopedNeighbours scope(Shell::SNeighbours{});
  // The pool is global to the process; if an earlier test had left it initialised, the checks
  // below would prove nothing.
  ASSERT_FALSE(NET::NetMemoryManager::IsInitialized());
  EXPECT_EQ(Shell::CreateOnlineManager(), nullptr);  // no online play
  EXPECT_FALSE(NET::NetMemoryManager::IsInitialized());

  // A maker that returns null must leave neither a neighbour nor a pool behind.
  Shell::SetOnlineManagerMaker({&Fail, &Destroy});
  EXPECT_EQ(Shell::CreateOnlineManager(), nullptr);
  EXPECT_EQ(Shell::Neighbours().onlineManager, nullptr);
  EXPECT_FALSE(NET::NetMemoryManager::IsInitialized());

  Shell::SetOnlineManagerMaker({&Make, &Destroy});
  IKD_OnlineManager* made = Shell::CreateOnlineManager();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, s_made);
  EXPECT_EQ(Shell::Neighbours().onlineManager, made);
  EXPECT_EQ(NET::NetMemoryManager::GetPoolSize(), Shell::kOnlinePoolSize);
  // A second call returns the existing manager. The first is still alive, so a newly made one
  // would have a different address.
  EXPECT_EQ(Shell::CreateOnlineManager(), made);
  Shell::DestroyOnlineManager();
  EXPECT_EQ(Shell::Neighbours().onlineManager, nullptr);
  EXPECT_FALSE(NET::NetMemoryManager::IsInitialized());
}

}  // namespace
