// The game flow's transition conditions: the mode and session tests over
// the database's current values, the championship tests, and the
// conditions that act and answer true.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/dialogs/CZDialog.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/tests/FlowFakes.h"
#include "libs/plyxplayer/ZView.h"

namespace {

using Plain = bool (*)(CFSMState*);

// A fixture that gives the conditions what they read: one state added to the controller, and a
// fake database whose mode and session each test sets by hand.
class FlowConditions : public flowtest::FlowEnv {
 protected:
  // The base set-up has to come first, as the state is added to the controller through the pointer
  // used here.
  void SetUp() override {
    flowtest::FlowEnv::SetUp();
    controller->AddState(&state);
  }
  // The mode and session stay in the database after the call, so a condition called directly
  // afterwards sees the last pair given here.
  bool At(Plain condition, int32_t mode, int32_t session) {
    database.mode = mode;
    database.session = session;
    return condition(&state);
  }
  // The (mode, session) pairs of modes 0-11 and sessions 0-12 for which
  // the condition holds.
  std::vector<std::pair<int, int>> Sweep(Plain condition) {
    // Asks the condition 12 x 13 = 156 times and keeps the pairs in ascending order, mode first
    // and then session. An expected list must be in the same order to compare equal.
    std::vector<std::pair<int, int>> out;
    for (int mode = 0; mode <= 11; ++mode)
      for (int session = 0; session <= 12; ++session)
        if (At(condition, mode, session)) out.emplace_back(mode, session);
    return out;
  }
  // Pairs each session with mode 3, the weekend. The sessions must be given in ascending order, or
  // the result will not match a sweep that found the same pairs.
  static std::vector<std::pair<int, int>> Weekend(std::vector<int> sessions) {
    std::vector<std::pair<int, int>> out;
    for (int s : sessions) out.emplace_back(3, s);
    return out;
  }
  CFSMState state;
};

TEST_F(FlowConditions, SessionTestsHoldOnlyInTheWeekendSessionsTheyName) {
  struct {
    const char* name;
    Plain condition;
    std::vector<int> sessions;
  } cases[] = {
      {"IsFreePracticeSession", IsFreePracticeSession, {2, 5}},
      {"IsQualifyingSession", IsQualifyingSession, {3, 4}},
      {"IsSuperpoleSession", IsSuperpoleSession, {6, 7, 8}},
      {"IsWarmupSession", IsWarmupSession, {9}},
      {"IsWeekendEnd", IsWeekendEnd, {12}},
      {"IsWeekendSecondRace", IsWeekendSecondRace, {11}},
      {"IsWeekendRaceSession", IsWeekendRaceSession, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"IsSingleWeekendSession2", IsSingleWeekendSession2, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole list is compared, so a condition fails both when it misses a named session and
    // when it holds in any other mode: IsWarmupSession must give exactly {(3, 9)}.
    EXPECT_EQ(Sweep(c.condition), Weekend(c.sessions));
  }
}

TEST_F(FlowConditions, ModeTestsAcrossModesAndSessions) {
  // Sessions 2 and 12 in any mode.
  EXPECT_EQ(Sweep(IsRaceSessionTwo).size(), 12u);
  EXPECT_EQ(Sweep(IsRaceSessionTwelve).size(), 12u);
  // One mode with each of the sessions 0 to 12 gives 13 pairs, while a session test that ignores
  // the mode gives one pair for each of the 12 modes.
  EXPECT_EQ(Sweep(IsWeekendMode).size(), 13u);
  // Both answers depend on mode and session together. In mode 3 the box start holds from session 2
  // but not at 1 or 12, and in mode 4 session 12 turns it off while 5 leaves it on.
  struct {
    int32_t mode, session;
    bool box, highlights;
  } cases[] = {
      {1, 0, true, true},    {2, 0, true, false},   {11, 7, true, true},  {10, 0, false, false},
      {3, 1, false, false},  {3, 2, true, false},   {3, 10, true, true},  {3, 11, true, true},
      {3, 12, false, false}, {4, 12, false, true},  {4, 5, true, true},   {6, 0, false, false},
      {7, 0, false, false},  {8, 0, false, false},  {9, 0, false, true},  {0, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.session));
    EXPECT_EQ(At(StartsFromBox, c.mode, c.session), c.box);
    EXPECT_EQ(At(ShowsHighlights, c.mode, c.session), c.highlights);
  }
  // A session parameter counts only in the weekend.
  database.mode = 4;
  // Session 11 stays set for both calls below, so the change of mode from 4 to 3 alone turns the
  // answer from false to true.
  database.session = 11;
  EXPECT_FALSE(IsRaceSession(&state, "", FlowParam(11)));
  database.mode = 3;
  EXPECT_TRUE(IsRaceSession(&state, "", FlowParam(11)));
  EXPECT_TRUE(IsGameMode(&state, "", FlowParam(3)));
  EXPECT_FALSE(IsGameMode(&state, "", FlowParam(4)));
}

TEST_F(FlowConditions, ChampionshipTests) {
  // The event number is judged against the count. With 4 events, number 4 makes
  // IsLastChampionshipEvent hold and IsChampionshipUnfinished fail; number 3 makes
  // IsChampionshipUnfinished and IsFinalChampionshipEvent both hold.
  database.championshipActive = true;
  database.championshipEvents = 4;
  database.championshipEvent = 4;
  EXPECT_TRUE(At(IsLastChampionshipEvent, 4, 0));
  EXPECT_FALSE(At(IsLastChampionshipEvent, 3, 0));  // a weekend outside the championship
  // Mode 3 counts as part of the championship only with this flag set; mode 4 needed no flag
  // above.
  database.championshipWeekend = true;
  EXPECT_TRUE(At(IsLastChampionshipEvent, 3, 0));
  EXPECT_FALSE(At(IsChampionshipUnfinished, 3, 0));
  database.championshipEvent = 3;
  EXPECT_TRUE(At(IsChampionshipUnfinished, 4, 0));
  EXPECT_TRUE(At(IsFinalChampionshipEvent, 4, 0));
  // Event 3 of 4 is still set, so it is the inactive championship alone that makes the unfinished
  // test fail.
  database.championshipActive = false;
  EXPECT_FALSE(At(IsChampionshipUnfinished, 4, 0));
  // The one-shot flag answers once.
  database.championshipFlag = true;
  // The first call reads the flag and clears it, so the same question asked again with the same
  // mode and session gets false.
  EXPECT_TRUE(At(TakeChampionshipFlag, 3, 2));
  EXPECT_FALSE(At(TakeChampionshipFlag, 3, 2));
}

TEST_F(FlowConditions, ActingConditionsDoTheirWorkAndAnswerTrue) {
  EXPECT_TRUE(SetExitRequest(&state, "", FlowParam(0)));
  EXPECT_EQ(controller->m_iExitRequest, 0);
  EXPECT_TRUE(SetExitRequest(&state, "", FlowParam(1)));
  EXPECT_EQ(controller->m_iExitRequest, 1);
  // A No takes back no exit decided meanwhile.
  EXPECT_TRUE(SetExitRequest(&state, "", FlowParam(0)));
  EXPECT_EQ(controller->m_iExitRequest, 1);

  // Any non-zero parameter serves as a yes here: 7 sets the return just as 1 would, and 0 takes it
  // back, unlike the exit request above.
  EXPECT_TRUE(SetReturnToEngineer(&state, "", FlowParam(7)));
  EXPECT_TRUE(IsReturnToEngineer(&state));
  EXPECT_TRUE(SetReturnToEngineer(&state, "", FlowParam(0)));
  EXPECT_FALSE(IsReturnToEngineer(&state));

  // Outside the weekend the condition still answers true, so the transition is taken, but the
  // session flag is left alone.
  database.mode = 1;
  EXPECT_TRUE(MarkWeekendExit(&state));
  EXPECT_EQ(GameFlowFlags().m_bSessionChanged, 0);
  // A value other than 12 is put in first, so the 12 read below can only have been written by
  // MarkWeekendExit.
  GameFlowFlags().m_iNextSession = 5;
  database.mode = 3;
  EXPECT_TRUE(MarkWeekendExit(&state));
  EXPECT_EQ(GameFlowFlags().m_bSessionChanged, 1);
  EXPECT_EQ(GameFlowFlags().m_iNextSession, 12);

  EXPECT_TRUE(SetGameMode(&state, "", FlowParam(4)));
  EXPECT_EQ(database.mode, 4);

  // The number travels as a pointer-sized parameter, and a negative one must come back with its
  // sign.
  EXPECT_TRUE(StoreModuleValue(&state, "", FlowParam(-1)));
  EXPECT_EQ(GameFlowFlags().m_iStoredValue, -1);

  EXPECT_TRUE(IsQuitEnabled(&state));
  controller->SetQuitAllowed(false);
  EXPECT_FALSE(IsQuitEnabled(&state));
  EXPECT_FALSE(IsInRace(&state));
  // The controller starts out of a race, which is why IsInRace was false just before; clearing
  // this field is enough to turn it.
  controller->m_bOutOfRace = 0;
  EXPECT_TRUE(IsInRace(&state));
  EXPECT_TRUE(IsStartupPending(&state));
  controller->GetGameModel().SetStartupState(2);
  EXPECT_FALSE(IsStartupPending(&state));
}

// A menu asking whether the flow takes its event only looks the transition
// up: the acting conditions answer as they would and change nothing; the
// machine acts when it takes the transition.
TEST_F(FlowConditions, ALookUpAsksTheActingConditionsWithoutTheirActing) {
  using Data = bool (*)(CFSMState*, const char*, void*);
  static const char kLabel[] = "SAVED";
  void* label = const_cast<char*>(kLabel);
  // Each row fills either plain or data, and the null one decides which AddTransition overload is
  // used below. TakeChampionshipFlag is the row whose look-up finds no transition, even with the
  // flag set, although Resolve takes it.
  struct SCase {
    const char* name;
    Plain plain;
    Data data;
    void* param;
    bool looksTaken;
  } cases[] = {
      {"SetExitRequest", nullptr, SetExitRequest, FlowParam(1), true},
      {"SetReturnToEngineer", nullptr, SetReturnToEngineer, FlowParam(1), true},
      {"StoreModuleValue", nullptr, StoreModuleValue, FlowParam(-1), true},
      {"SetGameMode", nullptr, SetGameMode, FlowParam(4), true},
      {"SetRumbleAnswer", nullptr, SetRumbleAnswer, FlowParam(1), true},
      {"SetDialogPageLabel", nullptr, SetDialogPageLabel, label, true},
      {"PostViewLabel", nullptr, PostViewLabel, label, true},
      {"MarkWeekendExit", MarkWeekendExit, nullptr, nullptr, true},
      {"ResetTutorialLessons", ResetTutorialLessons, nullptr, nullptr, true},
      {"ClearDeviceConnectedFlag", ClearDeviceConnectedFlag, nullptr, nullptr, true},
      {"TakeChampionshipFlag", TakeChampionshipFlag, nullptr, nullptr, false},
  };
  controller->Init();
  CVOS_SavingSupport& support = *controller->GetSavingSupport();
  // Everything the conditions above may change, as one text.
  auto snapshot = [&] {
    // No page event pending is a null pointer, which goes into the text as an empty string.
    const char* page = GetPendingPageEvent();
    return std::to_string(fakes.log.calls.size()) + "|" + menu.pendingLabel + "|" + std::to_string(database.mode) +
           "|" + std::to_string(controller->m_iExitRequest) + std::to_string(controller->m_bReturnToEngineer) + "|" +
           std::to_string(GameFlowFlags().m_iStoredValue) + std::to_string(GameFlowFlags().m_bSessionChanged) +
           std::to_string(GameFlowFlags().m_bRumbleAnswer) + std::to_string(database.championshipFlag) +
           std::to_string(support.IsDeviceConnected()) + "|" + (page ? page : "");
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from values that its condition will change: mode 3 lets MarkWeekendExit act
    // and differs from the 4 that SetGameMode writes, and the two flags are set so that there is
    // something to clear.
    database.mode = 3;
    database.session = 2;
    database.championshipWeekend = true;
    database.championshipFlag = true;
    support.SetDeviceConnected();
    // New states for each row leave "ASK" with a single transition, so no earlier row's condition
    // can answer for this one.
    CFSMState* from = Own(new CFSMState);
    CFSMState* to = Own(new CFSMState);
    controller->AddState(from);
    controller->AddState(to);
    if (c.plain)
      from->AddTransition("ASK", c.plain, to);
    else
      from->AddTransition("ASK", c.data, to, c.param);
    const std::string before = snapshot();
    // The look-up must come before Resolve, which really acts. In the SetGameMode row the mode is
    // 3 in the first text, still 3 after the look-up, and 4 after Resolve.
    const SKD_FSMTransition* judged = from->LookUpTransitionRecord("ASK");
    EXPECT_EQ(judged != nullptr, c.looksTaken);
    EXPECT_EQ(snapshot(), before) << "a look-up acts not";
    EXPECT_EQ(from->Resolve("ASK"), to) << "taken, it holds";
    EXPECT_NE(snapshot(), before) << "taken, it acts";
    // A label left pending would make a later PostViewLabel refuse, so both pending texts are
    // emptied before the next row.
    menu.pendingLabel.clear();
    SetPendingPageEvent(nullptr);
  }
}

TEST_F(FlowConditions, PassEventToSuperStateNotifiesTheEnclosingPage) {
  // The page encloses the inner state, and the condition is asked of the inner one: the event has
  // to climb one level to be heard.
  CKD_GDController::COpenPlyx page;
  CFSMState inner;
  controller->AddState(&page);
  page.AddState(&inner);
  EXPECT_TRUE(PassEventToSuperState(&inner, "", const_cast<char*>("MC_CHANGED")));
  EXPECT_STREQ(page.GetNotifiedEvent(), "MC_CHANGED");
  // The page's view hears it as a label, which it raises back to the flow.
  EXPECT_EQ(menu.pendingLabel, "MC_CHANGED");
  // The page keeps the first event it was told.
  menu.pendingLabel.clear();
  // The page's own record and the view's label part ways here: the record keeps MC_CHANGED, while
  // the emptied label takes OTHER.
  PassEventToSuperState(&inner, "", const_cast<char*>("OTHER"));
  EXPECT_STREQ(page.GetNotifiedEvent(), "MC_CHANGED");
  EXPECT_EQ(menu.pendingLabel, "OTHER");
  // A state that is not a page has no view to tell.
  menu.pendingLabel.clear();
  CFSMState plain, innerOfPlain;
  controller->AddState(&plain);
  plain.AddState(&innerOfPlain);
  EXPECT_TRUE(PassEventToSuperState(&innerOfPlain, "", const_cast<char*>("LOGGED_IN")));
  EXPECT_EQ(menu.pendingLabel, "");
}

// A page whose movie is open hears the event through its own view, even
// while another page's command holds the menus' one global label.
TEST_F(FlowConditions, PassEventToSuperStateReachesTheOpenPagesOwnView) {
  struct PageView : CKD_ZView {
    PageView() = default;
  } view;
  // Only movie id 7 has a view, so the page's m_iMovieId alone decides whether the event goes to
  // that view or to the global label.
  struct ViewMenu : flowtest::FlowMenu {
    using flowtest::FlowMenu::FlowMenu;
    CKD_ZView* GetPageView(int32_t id) override { return id == 7 ? shown : nullptr; }
    CKD_ZView* shown = nullptr;
  } pages(&fakes.log);
  pages.shown = &view;
  Shell::SNeighbours set = Shell::Neighbours();
  set.menuPlayer = &pages;
  // Declared after the menu it puts in place, so it is destroyed before that menu and never
  // outlives it.
  Shell::CScopedNeighbours scope(set);
  pages.pendingLabel = "SOMEONE_ELSES";
  CKD_GDController::COpenPlyx page;
  CFSMState inner;
  controller->AddState(&page);
  page.AddState(&inner);
  page.m_iMovieId = 7;
  EXPECT_TRUE(PassEventToSuperState(&inner, "", const_cast<char*>("LEAVE_ROOM")));
  ASSERT_NE(view.GetPendingLabel(), nullptr);
  EXPECT_STREQ(view.GetPendingLabel(), "LEAVE_ROOM");
  EXPECT_EQ(pages.pendingLabel, "SOMEONE_ELSES");
  // A page whose movie did not open falls back to the global label.
  page.m_iMovieId = 0;
  pages.pendingLabel.clear();
  EXPECT_TRUE(PassEventToSuperState(&inner, "", const_cast<char*>("LOGGED_IN")));
  EXPECT_EQ(pages.pendingLabel, "LOGGED_IN");
}

TEST_F(FlowConditions, SlotConditionsWithoutASlotTable) {
  // The saving support is fetched after Init, and the answers below are those it gives before any
  // slot exists.
  controller->Init();
  CVOS_SavingSupport* support = controller->GetSavingSupport();
  ASSERT_NE(support, nullptr);
  EXPECT_TRUE(HasNoUsedSlot(&state));  // no current slot manager
  support->SelectSlotManager(1);
  EXPECT_TRUE(HasNoUsedSlot(&state));  // no slot table
  EXPECT_FALSE(IsCurrentSlotInUse(&state));
  support->SetDeviceConnected();
  EXPECT_TRUE(ClearDeviceConnectedFlag(&state));
  EXPECT_FALSE(support->IsDeviceConnected());
}

}  // namespace

namespace {

// Lets a test choose the player's place in the standings and count how often the championship is
// closed.
class PodiumDatabase : public flowtest::FlowDatabase {
 public:
  using flowtest::FlowDatabase::FlowDatabase;
  int32_t GetPlayerStandingsPosition() override { return position; }
  void CloseChampionship() override { ++closed; }
  int32_t position = 0;
  int closed = 0;
};

TEST_F(FlowConditions, ChampionshipPodiumAndClosing) {
  // The conditions reach the database through the neighbours, so this one replaces the fixture's
  // for the test. Its fields are set directly because At would write to the fixture's database
  // instead.
  PodiumDatabase db(&fakes.log);
  Shell::SNeighbours set = Shell::Neighbours();
  set.database = &db;
  Shell::CScopedNeighbours scope(set);
  db.mode = 3;
  db.session = 12;
  db.championshipWeekend = true;
  db.championshipEvent = 5;
  db.championshipEvents = 6;
  // The places lie on both sides of each limit: 0 and 4 are off the podium, 1 and 3 are its ends.
  for (int32_t position : {0, 1, 3, 4}) {
    db.position = position;
    EXPECT_EQ(IsChampionshipPodium(&state), position >= 1 && position <= 3) << position;
  }
  // Closing answers true in both calls but does its work only in a championship weekend, so the
  // count stays at 1 after the second.
  EXPECT_TRUE(CloseChampionship(&state));
  db.championshipWeekend = false;
  EXPECT_TRUE(CloseChampionship(&state));
  EXPECT_EQ(db.closed, 1);
  EXPECT_FALSE(HasNewAward(&state));
}

}  // namespace

namespace {

TEST_F(FlowConditions, PodiumRidersComeFromTheStandingsOrTheRanking) {
  // The first row has a ranking as well, yet expects 7, 8, 9 and not the ranking's 4, 5, 6: at the
  // final event the standings win. In the time attack row player 4 is among the riders and still
  // not on the podium.
  struct {
    const char* name;
    int32_t mode, session;
    bool finalEvent, ranking;
    int32_t player;
    std::vector<int32_t> riders;
    bool onPodium;
  } cases[] = {
      {"final event at the weekend's end: the standings", 3, 12, true, true, 8, {7, 8, 9}, true},
      {"championship mode's final event", 4, 12, true, false, 1, {-1, -1, -1}, false},
      {"a race with a ranking", 1, 0, false, true, 5, {4, 5, 6}, true},
      {"instant race, player fourth", 9, 0, false, true, 3, {4, 5, 6}, false},
      {"time attack never has a podium", 2, 0, false, true, 4, {4, 5, 6}, false},
      {"no ranking, no riders", 1, 0, false, false, 4, {-1, -1, -1}, false},
  };
  database.championshipWeekend = true;
  for (const auto& c : cases) {
    database.mode = c.mode;
    database.session = c.session;
    database.championshipEvents = 6;
    // The final event is numbered one below the count: 5 of 6 is final, 2 of 6 is not.
    database.championshipEvent = c.finalEvent ? 5 : 2;
    database.hasRanking = c.ranking;
    database.player = c.player;
    // The array is left unset on purpose of the comparison below: GetPodiumRiders must fill all
    // three places, with -1 where there is no rider.
    int32_t riders[3];
    GetPodiumRiders(riders);
    EXPECT_EQ(std::vector<int32_t>(riders, riders + 3), c.riders) << c.name;
    EXPECT_EQ(IsPlayerOnPodium(&state), c.onPodium) << c.name;
  }
}

TEST_F(FlowConditions, LabelsTutorialResetAndSavedGameConditions) {
  static const char kFirst[] = "GOTO_OPTIONS";
  static const char kSecond[] = "GOTO_EXTRAS";
  EXPECT_TRUE(PostViewLabel(&state, "", const_cast<char*>(kFirst)));
  EXPECT_FALSE(PostViewLabel(&state, "", const_cast<char*>(kSecond))) << "one label pending at a time";
  EXPECT_EQ(menu.pendingLabel, kFirst);

  database.mode = 4;
  // Only the calls logged from here on are compared, so what the set-up logged does not count.
  size_t mark = fakes.log.calls.size();
  // The reset works on the current mode's list, so it switches to mode 7, resets, and puts back
  // the 4 it found; without the last step the flow would go on in the wrong mode.
  EXPECT_TRUE(ResetTutorialLessons(&state));
  EXPECT_EQ(CallsSince(mark),
            (std::vector<std::string>{"Db.SetGameMode 7", "Db.ResetChallengeList 7", "Db.SetGameMode 4"}));

  controller->Init();
  EXPECT_FALSE(IsLoadingSavedGame(&state));
  // The answer follows this one flag of the saving support: false straight after Init, true once a
  // saved game is chosen.
  controller->GetSavingSupport()->SetSavedGameChosen(true);
  EXPECT_TRUE(IsLoadingSavedGame(&state));
  EXPECT_TRUE(IsCurrentProfileSet(&state)) << "the PC's profile 0";
}

}  // namespace
