// The online menu pages over real online managers and sessions (a fake
// matchmaking service between them): the game-mode and action menus, the
// lobby with its players model, and the online view factory. Each page
// runs on a plain built movie; what the pages raise toward the game flow
// is read from the movie's pending transitions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/online/CKD_OLMatchOptions.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/UGNetAddress.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/OnlineStatsIds.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "gamelib/online/screens/CKD_ZVOLActionSel.h"
#include "gamelib/online/screens/CKD_ZVOLChampTrackSelection.h"
#include "gamelib/online/screens/CKD_ZVOLClientCustomize.h"
#include "gamelib/online/screens/CKD_ZVOLHostCustomize.h"
#include "gamelib/online/screens/CKD_ZVOLQualifyPitView.h"
#include "gamelib/online/screens/CKD_ZVOLRaceOptions.h"
#include "gamelib/online/screens/CKD_ZVOLCreateMatchParams.h"
#include "gamelib/online/screens/CKD_ZVOLSearchMatchParams.h"
#include "gamelib/online/screens/CKD_ZVOLSearchResult.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyInfo.h"
#include "gamelib/online/screens/ZVOLChampResultAfterRace.h"
#include "gamelib/online/screens/ZVOLChampResults.h"
#include "gamelib/online/screens/ZVOLEndQualify.h"
#include "gamelib/online/screens/ZVOLEndRace.h"
#include "gamelib/online/screens/CKD_ZVOLGameModeSelection.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyStd.h"
#include "gamelib/online/screens/CKD_ZVOLStatisticsSelectionView.h"
#include "gamelib/online/screens/CKD_ZVOLWaitDialog.h"
#include "gamelib/online/screens/ZVOLStatisticsEloView.h"
#include "gamelib/online/tests/FakeStatsReader.h"
#include "gamelib/online/tests/OnlineMenuFixture.h"
#include "gamelib/menus/base/MenuPageOpenText.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "gamelib/online/screens/OLOverprint.h"
#include "gamelib/online/screens/OnlineViewFactory.h"
#include "gamelib/online/tests/OnlineTestPeers.h"
#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZButton.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMesh.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZShape.h"
#include "libs/plyxplayer/ZShapeRecord.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/tests/DisplayListProbe.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"
#include "orv/Memory.h"
#include "pl/utf16.h"

namespace {

using ONLINE::test::OnlinePeer;
using ONLINE::test::RunPeersUntil;

// Tests compare text entries by key, so the name goes through SetId on a scratch entry and the
// resulting key is read back. Expected and actual keys therefore come from the same conversion,
// and a test never spells out a number.
uint32_t KeyOf(const char* name) {
  CKD_ZTextEntry e;
  e.SetId(name, 0);
  return e.GetKey();
}

// A view factory that makes no view. The movie loads and plays without a screen of its own, which
// leaves the test free to build the page by hand on top of it, or to measure the movie's bare
// layout.
CKD_ZView* NoPageView(CKD_ZFlashFile*, const char*) { return nullptr; }

// Screens made on the stack: the player never owns them.
template <class T>
class Held : public T {
 public:
  using T::T;
  // Releasing does nothing here, since the object's lifetime belongs to the test's scope or its
  // unique_ptr. If Release freed the object, it would be destroyed a second time when that scope
  // ended.
  void Release() override {}
};

// Two complete peers, host and guest, live in one process and talk through one service. Both
// managers share the fixture's single player, and there is a single database too. A game mode or
// championship set in m_db is therefore seen by the host's pages and the guest's alike, while
// sessions and wait states belong to each manager separately.
class OnlinePages : public ONLINE::test::OnlineMenuFixture {
 protected:
  OnlinePages() : OnlineMenuFixture("Menu/mp_page.mwf") {}
  void SetUp() override {
    OnlineMenuFixture::SetUp();
    // A failed ASSERT in the base class returns only from the base SetUp. Without this check the
    // rest would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // The value is the loopback address. It is a global override, so TearDown sets it back to 0,
    // or later tests in the same process would inherit it.
    NET::UGNetAddress::OverrideLocalAddress(0x7F000001u);
    // The order gives each track its index: Harbour is 0, Quarry 1, Dunes 2. Tests rely on this
    // when a match made with track 1 must read Quarry. The length matters too: with three names, a
    // track option of 3 is refused.
    ONLINE::SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    host.reset(new OnlinePeer(m_service, 0x1111, "Host"));
    guest.reset(new OnlinePeer(m_service, 0x2222, "Guest"));
    host->manager->SetMenuPlayer(&Player());
    guest->manager->SetMenuPlayer(&Player());
  }
  // Undoes SetUp from the users down to what they use. The peers go first, while the player, the
  // movies and the database they were set up over still exist, then the movies, then the database.
  // The track names and the address override are process-wide, so both are cleared as well.
  void TearDown() override {
    guest.reset();
    host.reset();
    UnloadMovies();
    CDB_QRBDatabase::Destroy();
    ONLINE::SetOnlineTrackNames({});
    NET::UGNetAddress::OverrideLocalAddress(0);
    LeaveFolder();
  }
  // Loads the movie without a view and returns null when the player gives back id 0, which callers
  // check with ASSERT_NE. Calling it twice gives two movies, each with its own pending
  // transitions. The lobby test uses that to tell what the host's page raised from what the
  // guest's raised.
  CKD_ZFlashFile* LoadPage() {
    const int id = Player().Load("Menu\\mp_page.mwf", 0, &NoPageView, 1, 0);
    return id ? Player().GetFlashFile(id) : nullptr;
  }
  // What the page raised toward the game flow since the last call.
  static std::vector<std::string> Raised(CKD_ZFlashFile* movie) {
    // Names are copied into strings before Reset, since the records are cleared there. Reading is
    // destructive: a second call returns only what was raised after the first. A test polling
    // inside a wait must therefore collect the names itself. A null movie, or one without a
    // transition manager, gives an empty list.
    std::vector<std::string> names;
    CKD_ZTransitionMng* transitions = movie ? movie->GetTransitionMng() : nullptr;
    if (!transitions) return names;
    // The pending records form a fixed table whose used entries are marked by inUse, so the whole
    // table is scanned. The names come out in slot order, which the tests compare as an ordered
    // list.
    for (int i = 0; i < CKD_ZTransitionMng::kMaxPending; ++i)
      if (transitions->GetRecord(i).inUse) names.push_back(transitions->GetRecord(i).name);
    transitions->Reset();
    return names;
  }
  // Delivers a button press as the transition the movie would send, straight to the view. Input
  // and navigation are bypassed, so a hidden or disabled button can be pressed as well. A test
  // that presses a disabled slot checks that the page itself refuses, not that the button was
  // unreachable.
  static void Press(CKD_ZView& view, const char* name) {
    SKD_ZTransition t;
    t.Set(name, 40, nullptr);
    t.inUse = true;
    view.OnTransition(&t);
  }
  // Steps both peers until the condition holds and reports whether it did. Messages between the
  // peers move only while this runs, so anything one side must learn from the other has to be
  // awaited here. The condition may do work of its own, such as updating a page or collecting
  // raised names.
  bool Run(const std::function<bool()>& done) { return RunPeersUntil({host.get(), guest.get()}, done); }
  // The host creates a quick race (track 1, sunny, two laps unless told
  // otherwise), the guest finds and joins it.
  void MeetInLobby(ONLINE::VariableMatchData variable = ONLINE::VariableMatchData{1, 0, 2}) {
    // The ASSERTs below return only from this helper, not from the test that called it. Tests that
    // cannot go on without a lobby wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(host->manager->LoginMatchMaker());
    ASSERT_TRUE(guest->manager->LoginMatchMaker());
    ONLINE::MatchData m;
    m.m_uMatchType = 1;
    m.m_iPublicSlots = 4;
    m.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
    // The three values are track, weather and laps, in that order, and -1 leaves one open for the
    // host to decide later. The default {1, 0, 2} is Quarry, weather 0, two laps.
    m.m_oVariable = variable;
    host->manager->CreateMatch(m);
    // The match must be waiting in its lobby before the guest searches. A search sent earlier
    // could come back empty, and JoinResult(0) below would then have nothing to join.
    ASSERT_TRUE(Run([&] { return host->Session() && host->MM().GetState() == NET::MM_STATE_LOBBY; }));
    ONLINE::MatchData filter;
    filter.m_uMatchType = 1;
    filter.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
    ONLINE::CKD_OnlineSearchManager* search = guest->manager->GetSearchManager();
    search->Search(filter, 10);
    ASSERT_TRUE(Run([&] { return search->AreResultsReady(); }));
    // The service is new for every test and holds just the match made above, so index 0 is the
    // host's match.
    ASSERT_TRUE(search->JoinResult(0));
    ASSERT_TRUE(Run([&] {
      // Being in the lobby is not enough: both sides must also count two players. Without the
      // counts, a test could read a player list that the other side's data has not reached yet.
      return guest->Session() && guest->Session()->GetInternalState() == ONLINE::SESSION_STATE_LOBBY &&
             host->Session()->GetPlayerCount() == 2 && guest->Session()->GetPlayerCount() == 2;
    }));
  }

  // Owned by the database singleton, not by the fixture. SetUp makes it with Create and TearDown
  // ends it with Destroy, so the pointer must not be used after that.
  CDB_QRBDatabase* m_db = nullptr;
  // Declared before the peers, so it is destroyed after them. Both were constructed with a
  // reference to it.
  NET::test::FakeService m_service;
  std::unique_ptr<OnlinePeer> host, guest;
};

// ---------------------------------------------------------------- the game-mode and action menus

TEST_F(OnlinePages, GameModeEntriesSetTheModeAndTheTeamFlag) {
  // The cases run in order on a single page, and the global mode carries over from one to the
  // next. The leaderboard entry and the unknown button both expect the quick-race mode that the
  // entry before them set. Reordering the table changes what those two cases prove. A null in the
  // last field means that nothing may be raised.
  struct Case {
    const char* button;
    int32_t mode;
    bool team;
    const char* raised;
  } cases[] = {
      {"BTN_team_champ", DB::ONLINE_CHAMPIONSHIP, true, "GOTO_ACTION_SEL"},
      {"BTN_champ", DB::ONLINE_CHAMPIONSHIP, false, "GOTO_ACTION_SEL"},
      {"btn_QRACE", DB::ONLINE_QUICKRACE, false, "GOTO_ACTION_SEL"},
      {"BTN_leader_board", DB::ONLINE_QUICKRACE, false, "GOTO_LEADERB"},
      {"BTN_somewhere", DB::ONLINE_QUICKRACE, false, nullptr},
  };
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  // The page is built once on the movie and the host's manager, and no window is opened. Its
  // transition handling works without InitWindow.
  Held<CKD_ZVOLGameModeSelection> page(movie, host->manager.get());
  for (const Case& c : cases) {
    Press(page, c.button);
    EXPECT_EQ(OnlineMenuDb::GetGameMode(), c.mode) << c.button;
    EXPECT_EQ(OnlineMenuDb::IsTeamChampionship(), c.team) << c.button;
    const std::vector<std::string> raised = Raised(movie);
    if (c.raised)
      EXPECT_EQ(raised, std::vector<std::string>{c.raised}) << c.button;
    else
      EXPECT_TRUE(raised.empty()) << c.button;
  }
}

// The title is one text key whose column picks the wording: 0 for a quick race, 1 for a
// championship, 2 for a team championship. The first case sets the team flag in quick-race mode
// and still expects column 0, so the mode outranks the flag. Mode and flag are set before each
// page is built, since the title is checked straight after construction.
TEST_F(OnlinePages, ActionMenuTitleFollowsModeAndTeam) {
  struct Case {
    int32_t mode;
    bool team;
    uint16_t column;
  } cases[] = {
      {DB::ONLINE_QUICKRACE, true, 0},
      {DB::ONLINE_CHAMPIONSHIP, false, 1},
      {DB::ONLINE_CHAMPIONSHIP, true, 2},
  };
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  for (const Case& c : cases) {
    m_db->SetGameMode(c.mode);
    m_db->m_poOLChampionship->Reset(c.team);
    Held<CKD_ZVOLActionSel> page(movie, host->manager.get());
    EXPECT_EQ(page.PageTitle().GetKey(), KeyOf("OL_LEADERBOARD_SEL"));
    EXPECT_EQ(page.PageTitle().GetColumn(), c.column) << c.mode << " " << c.team;
    EXPECT_EQ(OnlineMenuDb::GetMatchType(), 1) << "the action menu asks for standard matches";
  }
}

TEST_F(OnlinePages, ActionMenuFollowsTheQuickMatchReport) {
  struct Case {
    // The detail that comes with the quick-match event decides the outcome. 0 means a match was
    // found, so the lobby is raised and origin 3 recorded. 1 raises the nothing-found message. 2
    // just ends the wait. Anything above 2, with 7 as the sample, leaves the overlay up and raises
    // nothing.
    int32_t detail;
    std::vector<std::string> raised;
    int32_t origin;
  } cases[] = {
      {0, {"GOTO_LOBBY"}, 3},
      {1, {"NOTHING_FOUND"}, 0},
      {2, {}, 0},
      {7, {}, 0},
  };
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  for (const Case& c : cases) {
    // Put back to 0 for each case, so that an origin of 3 can only have been written by the report
    // under test.
    host->manager->SetLobbyOrigin(0);
    Held<CKD_ZVOLActionSel> page(movie, host->manager.get());
    ASSERT_TRUE(page.InitWindow(0));
    page.StartWait();
    ASSERT_TRUE(host->manager->GetViewHelper()->IsShown());
    // The event is handed straight to the manager's listeners, with no search behind it. This
    // reaches details that a real search in this setup would not produce on demand. The page
    // receives it because InitWindow has made it a listener.
    host->manager->NotifyListeners(3, c.detail);
    // The overlay stays for details above 2 only. For 0, 1 and 2 the page must take it down, or
    // the player would be left facing a wait that has ended.
    EXPECT_EQ(host->manager->GetViewHelper()->IsShown(), c.detail > 2) << c.detail;
    EXPECT_EQ(Raised(movie), c.raised) << c.detail;
    EXPECT_EQ(host->manager->GetLobbyOrigin(), c.origin) << c.detail;
    page.CloseWindow();
  }
}

// The same outcome as detail 0 in the test before, but reached through a real search: the host's
// match is found, joined, and the lobby is raised. Nothing calls the listeners by hand here.
TEST_F(OnlinePages, ActionMenuQuickMatchFindsTheHostedMatch) {
  ASSERT_TRUE(host->manager->LoginMatchMaker());
  ASSERT_TRUE(guest->manager->LoginMatchMaker());
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  ONLINE::MatchData m;
  m.m_uMatchType = 1;
  m.m_iPublicSlots = 4;
  m.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
  m.m_oVariable = ONLINE::VariableMatchData{0, 0, 1};
  host->manager->CreateMatch(m);
  ASSERT_TRUE(Run([&] { return host->Session() && host->MM().GetState() == NET::MM_STATE_LOBBY; }));

  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLActionSel> page(movie, guest->manager.get());
  ASSERT_TRUE(page.InitWindow(0));
  Press(page, "BTN_opt02");
  EXPECT_TRUE(guest->manager->GetViewHelper()->IsShown());
  std::vector<std::string> raised;
  // Raised empties the movie's list on every call, so each poll appends what it got to a vector
  // outside the lambda. The transition and the guest's session need not arrive in the same step,
  // which is why both are awaited.
  ASSERT_TRUE(Run([&] {
    for (const std::string& r : Raised(movie)) raised.push_back(r);
    return !raised.empty() && guest->Session();
  }));
  EXPECT_EQ(raised, std::vector<std::string>{"GOTO_LOBBY"});
  // The lobby origin records how a player got there. Across these tests it is 1 for a match joined
  // from the list, 2 for a match this player created and 3 for a quick match. The lobby's
  // customise button takes its wording from it.
  EXPECT_EQ(guest->manager->GetLobbyOrigin(), 3);
  EXPECT_FALSE(guest->manager->GetViewHelper()->IsShown());
  page.CloseWindow();
}

TEST_F(OnlinePages, ActionMenuRaisesTheParameterPagesAndAbortsFromTheOverlay) {
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLActionSel> page(movie, host->manager.get());
  ASSERT_TRUE(page.InitWindow(0));
  Press(page, "BTN_opt01");
  Press(page, "BTN_opt00");
  Press(page, "BTN_opt03");
  // The names come out in the order pressed. BTN_opt01 raises the personal page, BTN_opt00 the
  // create page, and BTN_opt03 adds nothing. The raised names differ from the buttons, because the
  // page translates its own entries into what the game flow knows.
  EXPECT_EQ(Raised(movie), (std::vector<std::string>{"BTN_personal", "BTN_creats"}));

  // Back on the overlay reaches the page while it is open, never after.
  CKD_ZVOLWaitDialog* overlay = host->manager->GetViewHelper()->GetWaitView();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->IsChoiceEnabled(CKD_ZVOLWaitDialog::kChoiceBack));
  EXPECT_TRUE(overlay->IsChoiceEnabled(CKD_ZVOLWaitDialog::kChoiceCancel));
  // The overlay belongs to the manager's view helper and outlives any page that uses it. Closing
  // the window must therefore take the page off its listener list. If it stayed registered, a
  // later press on the overlay would call a page that no longer exists.
  page.CloseWindow();
  EXPECT_FALSE(overlay->IsChoiceEnabled(CKD_ZVOLWaitDialog::kChoiceBack));
  EXPECT_FALSE(overlay->HasListener(&page));

  // Leaving a session shows no overlay on this page.
  host->manager->SetWaitState(ONLINE::WAIT_LEAVING);
  // The label says that the page's opening has finished and navigation is on. The page then looks
  // at the manager's wait state to decide on an overlay: joining shows one, leaving does not.
  page.OnFrameLabel("FRM_NAV_EN");
  EXPECT_FALSE(host->manager->GetViewHelper()->IsShown());
  host->manager->SetWaitState(ONLINE::WAIT_JOINING);
  page.OnFrameLabel("FRM_NAV_EN");
  EXPECT_TRUE(host->manager->GetViewHelper()->IsShown());
}

// ---------------------------------------------------------------- match parameters

// The value of the create format's key (absent: "").
std::string FormatValue(const NET::COLS_NetSessionCreateFormat& f, const char* key) {
  // A linear search that returns the first entry with this name. Entries may have no name, hence
  // the null check before the string is built. A value that is not a string is printed as a
  // decimal, so a number -1 becomes "-1". An entry that is absent cannot be told from one holding
  // an empty string.
  for (uint32_t i = 0; i < f.GetCount(); ++i) {
    const auto& e = f.GetEntry(i);
    if (e.name && std::string(e.name) == key)
      return e.value.GetType() == NET::NetAttribute::STRING ? e.value.GetString() : std::to_string(e.value.GetInt());
  }
  return "";
}

// Seven rows look onto eight options. Row r shows option first + r - 1, so row 0 holds the option
// just scrolled past. With first at 3, row 0 shows 2 and row 5 shows 7, while row 6 would need
// option 8 and is hidden (-1). The up arrow shows while first is above 0, the down arrow until
// first reaches the last option, 7.
TEST_F(OnlinePages, ParameterRowsSlideThroughTheOptions) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLCreateMatchParams> page(movie, host->manager.get());
  ASSERT_EQ(page.GetOptionCount(), 8);
  struct Case {
    int first;
    std::vector<int> rows;  // each row's option, -1 hidden
    bool up, down;
  } cases[] = {
      {0, {-1, 0, 1, 2, 3, 4, 5}, false, true},
      {1, {0, 1, 2, 3, 4, 5, 6}, true, true},
      {3, {2, 3, 4, 5, 6, 7, -1}, true, true},
      {7, {6, 7, -1, -1, -1, -1, -1}, true, false},
  };
  for (const Case& c : cases) {
    while (page.GetFirst() < c.first) ASSERT_TRUE(page.ScrollBy(1));
    std::vector<int> rows;
    for (int r = 0; r < CKD_ZVOLMatchParamsPage::kRows; ++r) rows.push_back(page.GetRowOption(r));
    EXPECT_EQ(rows, c.rows) << c.first;
    EXPECT_EQ(!page.UpArrow().IsHidden(), c.up) << c.first;
    EXPECT_EQ(!page.DownArrow().IsHidden(), c.down) << c.first;
  }
  EXPECT_FALSE(page.ScrollBy(1)) << "past the last option";
  // A value chosen on a row is stored when the rows move on.
  const int option = page.GetRowOption(1);
  // The loop left first at 7, so row 1 shows option 7, the last one. The row's switch is stepped,
  // then the rows scroll back by one. The new value must be stored for option 7 before the switch
  // is reused for option 6, or the player's choice would be lost.
  page.RowSwitch(1).StepNext();
  const int chosen = page.RowSwitch(1).GetValue();
  ASSERT_TRUE(page.ScrollBy(-1));
  EXPECT_EQ(page.GetValue(option), chosen);
  // The movie's scroll labels do the same, with the input off meanwhile.
  page.OnFrameLabel("FRM_swap_right");
  // The label starts the slide and the FRM_start label ends it. In between the input is off, so a
  // key cannot change a row that is moving. First ends at 5: ScrollBy(-1) brought it from 7 to 6
  // and this slide takes it one further.
  EXPECT_TRUE(page.IsAnimating());
  EXPECT_FALSE(movie->IsInputEnabled());
  page.OnFrameLabel("FRM_start");
  EXPECT_FALSE(page.IsAnimating());
  EXPECT_TRUE(movie->IsInputEnabled());
  EXPECT_EQ(page.GetFirst(), 5);
}

TEST_F(OnlinePages, CreatePageSendsFreeValuesAndRemembersTheRest) {
  ASSERT_TRUE(host->manager->LoginMatchMaker());
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  OnlineMenuDb::SetMatchType(1);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  {
    // The inner block destroys the page before the second one is built below. What the second page
    // shows can then only have come from the record in the database.
    Held<CKD_ZVOLCreateMatchParams> page(movie, host->manager.get());
    // Option 3 is the track. A value of -1 is the free entry, which leaves the choice for later.
    // Not every option has one: the game style refuses -1. SetValue returns false for a value
    // outside the option's list, such as 13 players.
    EXPECT_TRUE(page.SetValue(page.FindOption(3), -1));
    EXPECT_TRUE(page.SetValue(page.FindOption(CKD_OLMatchOptions::WORD_LAPS), -1));
    EXPECT_TRUE(page.SetValue(page.FindOption(CKD_OLMatchOptions::WORD_MAX_PLAYERS), 6));
    EXPECT_FALSE(page.SetValue(page.FindOption(CKD_OLMatchOptions::WORD_MAX_PLAYERS), 13));
    EXPECT_FALSE(page.SetValue(page.FindOption(CKD_OLMatchOptions::WORD_GAME_STYLE), -1)) << "style has no free entry";
    EXPECT_FALSE(page.SetValue(page.FindOption(3), 3)) << "three tracks: 0 to 2";
    // SetValue was called on the options, not on the visible rows. Refreshing copies the values
    // into the row switches first, since the page also stores what its rows hold.
    page.RefreshRows();
    Press(page, "PCBTN_CONFIRM");
    EXPECT_EQ(Raised(movie), std::vector<std::string>{"GOTO_LOBBY"});
  }
  EXPECT_EQ(host->manager->GetLobbyOrigin(), 2);
  const NET::COLS_NetSessionCreateFormat& f = host->manager->GetCreateFormat();
  // An open track travels as the text UNDEF and open laps as the number -1, which FormatValue
  // prints as "-1". The player limit does not travel as an entry but becomes the number of public
  // slots.
  EXPECT_EQ(FormatValue(f, "mapname"), "UNDEF");
  EXPECT_EQ(FormatValue(f, "NLAPS"), "-1");
  EXPECT_EQ(FormatValue(f, "NRS"), "1");
  EXPECT_EQ(FormatValue(f, "QUAL"), "0");
  EXPECT_EQ(f.m_publicSlots, 6u);
  // Confirm only starts the creation. The session appears some steps later, once the service has
  // answered.
  ASSERT_TRUE(Run([&] { return host->Session() != nullptr; }));

  // The next visit shows what was confirmed.
  EXPECT_EQ(m_db->m_poOptions->m_oQuickRoom.m_aiCurrent[CKD_OLMatchOptions::WORD_MAX_PLAYERS], 6);
  Held<CKD_ZVOLCreateMatchParams> again(movie, host->manager.get());
  EXPECT_EQ(again.GetValue(again.FindOption(CKD_OLMatchOptions::WORD_MAX_PLAYERS)), 6);
  EXPECT_EQ(again.GetValue(again.FindOption(3)), -1);
}

// A championship's match cannot be made here, since its tracks are chosen on the next page, whose
// start button creates it. Confirm therefore stores the values in the championship record, raises
// nothing to the lobby and leaves the create format with no entries.
TEST_F(OnlinePages, ChampionshipConfirmSavesButCreatesNothing) {
  m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  m_db->m_poOLChampionship->Reset(true);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLCreateMatchParams> page(movie, host->manager.get());
  ASSERT_EQ(page.GetOptionCount(), 9);
  const int players = page.FindOption(CKD_OLMatchOptions::WORD_MAX_PLAYERS);
  // The lower limit of the player option depends on the team flag, which Reset(true) has set. 3 is
  // refused and 4 taken. The number of races has no free entry in a championship, so -1 is refused
  // as well.
  EXPECT_FALSE(page.SetValue(players, 3)) << "a team championship needs four";
  EXPECT_TRUE(page.SetValue(players, 4));
  EXPECT_FALSE(page.SetValue(page.FindOption(CKD_OLMatchOptions::WORD_RACES), -1));
  Press(page, "PCBTN_CONFIRM");
  EXPECT_TRUE(Raised(movie).empty());
  EXPECT_EQ(host->manager->GetCreateFormat().GetCount(), 0u);
  EXPECT_EQ(m_db->m_poOptions->m_oChampRoom.m_aiCurrent[CKD_OLMatchOptions::WORD_MAX_PLAYERS], 4);
}

// ---------------------------------------------------------------- the championship's track choice

// A championship of five races on a list of ten tracks T0..T9 (the first
// three with online names).
class ChampTrackPage : public OnlinePages {
 protected:
  void SetUp() override {
    OnlinePages::SetUp();
    CDB_TrackMng* tracks = m_db->m_poTracks;
    tracks->Clear();
    // The items and their count are set by hand and must agree, as the page takes its number of
    // tracks from the count. The array comes from DB::NewArray, as in the other tests that fill a
    // database list.
    tracks->m_poItems = DB::NewArray<CDB_Track>(10);
    tracks->m_uCount = 10;
    for (int i = 0; i < 10; ++i) tracks->m_poItems[i].m_oKey = SDB_Key(("T" + std::to_string(i)).c_str());
    m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
    m_db->m_poOLChampionship->Reset(false);
    CKD_OLChampMatchOptions& record = m_db->m_poOptions->m_oChampRoom;
    record.m_aiCurrent[CKD_OLMatchOptions::WORD_RACES] = 5;
    record.m_aiCurrent[CKD_OLMatchOptions::WORD_QUAL_TIME] = 10;
    // Both words of the packed track list are -1, which stands for the default track in every
    // slot. This is the state of a record whose tracks nobody has chosen yet.
    record.m_aiExtra[0] = record.m_aiExtra[1] = -1;
    m_movie = LoadPage();
    ASSERT_NE(m_movie, nullptr);
  }
  static SDB_Key T(int i) { return SDB_Key(("T" + std::to_string(i)).c_str()); }
  CKD_ZFlashFile* m_movie = nullptr;
};

TEST_F(ChampTrackPage, SlotsPastTheRacesAreDisabledAndLateEntriesMeanTheDefault) {
  Held<CKD_ZVOLChampTrackSelection> page(m_movie, host->manager.get());
  EXPECT_EQ(page.GetRaceCount(), 5);
  EXPECT_EQ(page.GetTrackCount(), 10);
  EXPECT_EQ(m_db->m_poOLChampionship->GetRaceCount(), 5) << "the championship is set up with the record's races";
  for (int i = 0; i < CKD_ZVOLChampTrackSelection::kSlots; ++i) {
    SCOPED_TRACE(i);
    // Two limits apply to the slots. Five races enable slots 0 to 4. Ten tracks make slots 0 to 9
    // visible, so 5 to 9 are shown but disabled. Slots from 10 on are hidden.
    EXPECT_EQ(page.Slot(i).IsEnabled(), i < 5);
    EXPECT_EQ(page.Slot(i).IsHidden(), i >= 10) << "one slot per track of the list";
    EXPECT_EQ(page.GetChosenTrack(i), CDB_OLChampionship::NoTrackKey()) << "a new record holds only defaults";
  }
  EXPECT_FALSE(page.SlotText().IsVisibleWish());

  // Race 2 on T7: the slot opens the list, the entry closes it.
  Press(page, "BTN_02");
  EXPECT_TRUE(page.IsListOpen());
  EXPECT_TRUE(page.SlotText().IsVisibleWish());
  EXPECT_FALSE(page.Slot(0).IsEnabled());
  EXPECT_TRUE(page.ListEntry(13).IsEnabled());
  Press(page, "BTN_LIST_07");
  EXPECT_FALSE(page.IsListOpen());
  EXPECT_FALSE(page.ListEntry(0).IsEnabled());
  EXPECT_EQ(page.GetChosenTrack(2), T(7));

  // Entries past the ten tracks stand for the default, never a track
  // beyond the list.
  for (const char* entry : {"BTN_LIST_10", "BTN_LIST_13"}) {
    SCOPED_TRACE(entry);
    // The slot has to be opened again for each entry, because choosing one closes the list. Slot 2
    // held T7 before, so reading the default now proves that entry 10 or 13 replaced the choice
    // instead of being ignored.
    Press(page, "BTN_02");
    Press(page, entry);
    EXPECT_EQ(page.GetChosenTrack(2), CDB_OLChampionship::NoTrackKey());
  }
  // A disabled slot does not open the list.
  Press(page, "BTN_07");
  EXPECT_FALSE(page.IsListOpen());
}

TEST_F(ChampTrackPage, OnlyNamesOfTheTwoDigitPatternAreTrackButtons) {
  Held<CKD_ZVOLChampTrackSelection> page(m_movie, host->manager.get());
  const char* const others[] = {"BTN_1",        "BTN_001",    "BTN_LIST_1", "BTN_LIST_001", "BTN_LIST_1x",
                                "BTN_x1",       "BTN_LIST_14", "BTN_LIST_99", "BTN_start",   "",
                                "PCBTN_CONFIRM"};
  for (const char* name : others) {
    SCOPED_TRACE(name);
    // HandleTrackButton returns false for names that are not its own, so the page can treat them
    // as ordinary buttons such as start and confirm. The number must be exactly two digits: one
    // digit, three digits or a letter among them does not match.
    EXPECT_FALSE(page.HandleTrackButton(name));
  }
  // Opens the list for slot 1, so the bad entry names below are tried in the state where a list
  // entry would count. They must leave the list open and the slot unchanged.
  ASSERT_TRUE(page.HandleTrackButton("BTN_01"));
  for (const char* name : {"BTN_LIST_14", "BTN_LIST_99", "BTN_LIST_x1"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(page.HandleTrackButton(name)) << "no entry past the fourteen";
    EXPECT_TRUE(page.IsListOpen());
  }
  // The lower-case name still matches, and the choice goes to slot 1, the slot whose button opened
  // the list.
  EXPECT_TRUE(page.HandleTrackButton("btn_list_03")) << "instance names compare without case";
  EXPECT_EQ(page.GetChosenTrack(1), T(3));
}

TEST_F(ChampTrackPage, BackClosesTheListFirstAndTheChoicesComeBack) {
  {
    Held<CKD_ZVOLChampTrackSelection> page(m_movie, host->manager.get());
    Press(page, "BTN_00");
    Press(page, "BTN_LIST_09");
    Press(page, "BTN_04");
    Press(page, "BTN_LIST_01");
    Press(page, "BTN_03");
    ASSERT_TRUE(page.IsListOpen());
    Press(page, "PCBTN_BACK");
    // Back has two meanings here. With the list open it closes the list, keeps the page and raises
    // nothing. Only a press with the list closed leaves the page.
    EXPECT_FALSE(page.IsListOpen()) << "back with the list open only closes it";
    EXPECT_TRUE(Raised(m_movie).empty());
    Press(page, "PCBTN_BACK");
  }
  // The next visit shows them again.
  Held<CKD_ZVOLChampTrackSelection> again(m_movie, host->manager.get());
  // Slot 3 was opened but its list was closed by back, so it keeps the default. Slots 0 and 4 had
  // entries chosen and come back as T9 and T1. The second page is new, so these values reached it
  // through the database.
  const SDB_Key expected[5] = {T(9), CDB_OLChampionship::NoTrackKey(), CDB_OLChampionship::NoTrackKey(),
                               CDB_OLChampionship::NoTrackKey(), T(1)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(again.GetChosenTrack(i), expected[i]) << i;

  // A damaged record (a track index past the list) leaves the defaults.
  CKD_OLChampMatchOptions& record = m_db->m_poOptions->m_oChampRoom;
  record.m_aiExtra[0] = static_cast<int32_t>(0xFFFFFFCEu);  // index 12 in the first field
  Held<CKD_ZVOLChampTrackSelection> damaged(m_movie, host->manager.get());
  // A track index read from the record is checked against the ten tracks of the list before use.
  // One past the end gives the default key in these five slots, not a key read from beyond the
  // array.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(damaged.GetChosenTrack(i), CDB_OLChampionship::NoTrackKey()) << i;
}

TEST_F(ChampTrackPage, StartCreatesTheChampionshipsMatchAndGoesToTheLobby) {
  ASSERT_TRUE(host->manager->LoginMatchMaker());
  OnlineMenuDb::SetMatchType(1);
  CKD_OLChampMatchOptions& record = m_db->m_poOptions->m_oChampRoom;
  record.m_aiCurrent[CKD_OLMatchOptions::WORD_GAME_STYLE] = 3;
  record.m_aiCurrent[CKD_OLMatchOptions::WORD_LAPS] = 4;
  record.m_aiCurrent[CKD_OLMatchOptions::WORD_MAX_PLAYERS] = 6;
  record.m_aiCurrent[CKD_OLMatchOptions::WORD_WEATHER] = DB::WEATHER_CLOUDY;
  Held<CKD_ZVOLChampTrackSelection> page(m_movie, host->manager.get());
  Press(page, "BTN_01");
  Press(page, "BTN_LIST_02");

  // The championship's word is the start's second with its bits reversed,
  // so two championships a second apart differ.
  const ONLINE::MatchData first = page.BuildMatchData(1000);
  const ONLINE::MatchData next = page.BuildMatchData(1001);
  EXPECT_NE(first.m_iChampWord, next.m_iChampWord);
  // 1000 is 0x3E8, with bits 3 and 5 to 9 set. Reversed in 32 bits, these become bit 28 and bits
  // 26 down to 22, which is 0x10000000 + 0x07C00000 = 0x17C00000. The fast-changing low bits of
  // the second end up at the top of the word.
  EXPECT_EQ(static_cast<uint32_t>(first.m_iChampWord), 0x17C00000u);  // 1000 = 0x3E8
  EXPECT_EQ(first.m_iChampRaces, 5);
  EXPECT_EQ(first.m_iStyle, 3);
  EXPECT_EQ(first.GetLaps(), 4);
  // The single track field stays open (-1), because a championship has a track for each round.
  // Those travel packed in m_uChampTracks, which is unpacked below with the race count of 5.
  EXPECT_EQ(first.GetTrack(), -1);
  EXPECT_EQ(first.m_iPublicSlots, 6);
  EXPECT_EQ(first.m_iQualifying, 10);
  EXPECT_EQ(first.m_uMatchType, 1u);
  EXPECT_EQ(first.m_iGameMode, 11);
  EXPECT_EQ(first.m_iTeamChamp, 0);
  SDB_Key unpacked[5];
  // Unpacking with the same number of races gives the keys back: slot 1 is T2, as chosen, and slot
  // 0, which was never opened, is the default. The guest's side depends on this round trip to name
  // the same tracks.
  ASSERT_TRUE(UnpackOnlineTrackList(first.m_uChampTracks, 5, unpacked));
  EXPECT_EQ(unpacked[1], T(2));
  EXPECT_EQ(unpacked[0], CDB_OLChampionship::NoTrackKey());

  Press(page, "BTN_start");
  EXPECT_EQ(Raised(m_movie), std::vector<std::string>{"GOTO_LOBBY"});
  EXPECT_EQ(host->manager->GetLobbyOrigin(), 2);
  EXPECT_GT(host->manager->GetCreateFormat().GetCount(), 0u);
  // Start also fills the local championship, not just the match that is sent. Race 1 holds the
  // track chosen for slot 1, and every round takes the weather from the record.
  EXPECT_EQ(m_db->m_poOLChampionship->GetRace(1)->m_oTrack, T(2)) << "each round holds its chosen track";
  EXPECT_EQ(m_db->m_poOLChampionship->GetRace(0)->m_oTrack, CDB_OLChampionship::NoTrackKey());
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(m_db->m_poOLChampionship->GetRace(i)->m_iWeather, DB::WEATHER_CLOUDY) << "round " << i << " in the chosen weather";
  ASSERT_TRUE(Run([&] { return host->Session() != nullptr; }));
}

TEST(ChampTrackWord, BitsAreReversed) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0u, 0u},
      {1u, 0x80000000u},
      {0x80000000u, 1u},
      {0x0000FFFFu, 0xFFFF0000u},
      {0x12345678u, 0x1E6A2C48u},
      {0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  // The pairs cover both ends of the word. Bit 0 goes to bit 31 and bit 31 to bit 0, so the
  // reversal undoes itself when applied twice. 0x12345678 has no symmetry, which catches a version
  // that only swaps bytes or half words.
  for (const auto& c : cases) EXPECT_EQ(CKD_ZVOLChampTrackSelection::ReverseBits(c.first), c.second) << c.first;
}

// ---------------------------------------------------------------- the championship's standings

// Four riders (Ann is this machine's) in a championship of R races; each
// round's finishing order is given by rider index.
class ChampStandings : public OnlinePages {
 protected:
  // Ends with a started championship: settings first, then the riders, then Start. It can be
  // called again within a test to begin anew with another number of races, since Reset comes first
  // and the riders are written over.
  void StartChampionship(int races, bool team) {
    CDB_OLChampionship* champ = m_db->m_poOLChampionship;
    champ->Reset(team);
    champ->SetRaceCount(races, false);
    const char16_t* names[4] = {u"Ann", u"Bea", u"Cid", u"Dan"};
    for (int i = 0; i < 4; ++i) {
      // copy writes the three letters and no terminating zero, so the name ends where the array is
      // already zero. All four names have three letters, which lets a second call overwrite them
      // exactly.
      std::u16string(names[i]).copy(m_players[i].m_acName, 3);
      // The ids run from 0x100 to 0x103 and belong to no player of a session made by the peers.
      // Once a session exists, these riders therefore count as having left.
      m_players[i].m_auIds[0] = 0x100u + static_cast<uint32_t>(i);
      m_players[i].m_bLocal = i == 0;
      m_players[i].m_iValue = i % 2;  // the team
      m_pointers[i] = &m_players[i];
    }
    const int32_t teams[4] = {0, 1, 0, 1};
    champ->Start(m_pointers, teams, 4, m_pointers[0], 0x100u, 1);
  }
  // The finishing order is the order of the vector, and nothing but the rider pointer is filled
  // in. {1, 0, 2, 3} means Bea, Ann, Cid, Dan. The championship works out points and standings
  // from the positions.
  void Round(std::initializer_list<int> order) {
    std::vector<CDB_OLRankingItem> results;
    for (int i : order) {
      CDB_OLRankingItem item;
      item.m_pPlayerResult = &m_players[i];
      results.push_back(item);
    }
    m_db->m_poOLChampionship->OnSessionResults(results.data(), static_cast<int32_t>(results.size()));
  }
  static std::string Text(ZTK_ListModel& model, int row, int column) {
    CKD_ZTextEntry text;
    if (!model.GetItemText(row, column, text)) return "<none>";
    if (text.GetKey() == KeyOf("EMPTY_STRING")) return "<empty>";
    if (text.GetKey() == KeyOf("OL_OVERPRINT")) return "<left>";
    const char16_t* s = text.IsLiteral() ? text.GetText() : nullptr;
    return s ? std::string(s, s + std::char_traits<char16_t>::length(s)) : "<key>";
  }
  // The picture's id (0: none).
  static uint32_t Image(ZTK_ListModel& model, int row, int column) {
    CVOS_ZOBitmap::CKD_ZOBitmapData image;
    return model.GetItemImage(row, column, image) ? image.id : 0u;
  }
  // Gives the id a texture name stands for, by setting the name on scratch image data. A row's
  // image can then be compared by id with the expected picture, without loading anything.
  static uint32_t Picture(const char* name) {
    CVOS_ZOBitmap::CKD_ZOBitmapData image;
    image.SetTextureName(name);
    return image.id;
  }
  // The riders are members of the fixture because the results handed to the championship point at
  // them. They have to stay in place for as long as the standings are read.
  CDB_OLPlayer m_players[4];
  const CDB_OLPlayer* m_pointers[4] = {};
};

TEST_F(ChampStandings, RidersRowsShowTheirRoundsTotalsAndArrows) {
  StartChampionship(5, false);
  Round({1, 0, 2, 3});  // Bea, Ann, Cid, Dan
  OLChampResultsModel model(host->manager.get());
  ASSERT_EQ(model.GetLast(), 3);
  EXPECT_EQ(Text(model, 0, OLChampResultsModel::kName), "Bea");
  // The points for places one to four are 25, 20, 16 and 13. Ann came second, so her first round
  // reads 20, and her total is the same while only one round has been run.
  EXPECT_EQ(Text(model, 1, OLChampResultsModel::kRound1), "20");
  EXPECT_EQ(Text(model, 1, OLChampResultsModel::kRound2), "<empty>") << "round 2 has not been run";
  EXPECT_EQ(Text(model, 1, OLChampResultsModel::kTotal), "20");
  EXPECT_EQ(model.GetItemStyle(1), ZTK_ListModel::kHighlightStyle) << "Ann rides on this machine";
  EXPECT_EQ(model.GetItemStyle(0), ZTK_ListModel::kNormalStyle);
  EXPECT_EQ(Image(model, 0, 2), 0u) << "no arrow after the first round";
  EXPECT_EQ(Image(model, 0, 1), 0u) << "team icons only in a team championship";

  // Dan climbs from 4th to 2nd, Bea keeps the lead, Ann falls to 4th.
  Round({3, 2, 1, 0});
  // Dan has 13 + 25 = 38 points and Ann 20 + 13 = 33. Bea's 25 plus third place keeps her first,
  // and Cid stays third. The arrow compares a rider's place now with the place after the round
  // before: equal for Bea and Cid, up for Dan, down for Ann.
  const char* const order[4] = {"Bea", "Dan", "Cid", "Ann"};
  const char* const arrows[4] = {"freccia_uguale", "freccia_su", "freccia_uguale", "freccia_giu"};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Text(model, row, OLChampResultsModel::kName), order[row]);
    EXPECT_EQ(Image(model, row, 2), Picture(arrows[row]));
  }
  EXPECT_EQ(Text(model, 3, OLChampResultsModel::kRound2), "13");
  EXPECT_EQ(Text(model, 3, OLChampResultsModel::kTotal), "33");
  EXPECT_EQ(Text(model, 4, OLChampResultsModel::kName), "<none>") << "a row past the standings";
  EXPECT_EQ(Image(model, 4, 2), 0u);

  // A rider who is not in the session keeps the row under the left notice.
  MeetInLobby();
  // Until now the manager had no session, so the names were shown as they were. With a session the
  // model looks each rider up in it. Bea's id is not a member's, and her row stays in the table
  // with the notice in place of the name.
  EXPECT_EQ(Text(model, 0, OLChampResultsModel::kName), "<left>");
}

TEST_F(ChampStandings, TheRoundWindowMovesWithinTheRounds) {
  StartChampionship(5, false);
  for (int r = 0; r < 4; ++r) Round({0, 1, 2, 3});
  OLChampResultsModel model(host->manager.get());
  // After the fourth race the window shows the three just run; in the
  // lobby the current round and the two before.
  model.SetInitialWindow(true);
  // Rounds count from zero and the window is three wide. Four rounds have been run, so the race
  // view starts at 4 - 3 = 1 and shows rounds 1, 2 and 3. The lobby view starts at 4 - 2 = 2,
  // which puts the coming round 4 in the last column.
  EXPECT_EQ(model.GetFirstRound(), 1);
  model.SetInitialWindow(false);
  EXPECT_EQ(model.GetFirstRound(), 2);
  OLChampRoundWindow window;
  window.SetModel(&model);
  window.Refresh();
  EXPECT_TRUE(window.Left().IsEnabled());
  EXPECT_TRUE(window.Right().IsEnabled()) << "five rounds from round 2";
  SInputMessage right{0, CKD_ZInputMng::kPovRight, 0, 0};
  EXPECT_TRUE(window.OnInput(&right));
  EXPECT_EQ(model.GetFirstRound(), 3);
  // The columns move with the window: with first at 3, column one is round 3, which Ann won for 25
  // points. Column two is round 4, not yet run, and column three would be round 5, which does not
  // exist in five races. Both read empty, for different reasons.
  EXPECT_EQ(Text(model, 0, OLChampResultsModel::kRound1), "25");
  EXPECT_EQ(Text(model, 0, OLChampResultsModel::kRound2), "<empty>") << "round 4 is still to run";
  EXPECT_EQ(Text(model, 0, OLChampResultsModel::kRound3), "<empty>") << "no round 5 in five races";
  EXPECT_FALSE(window.Right().IsEnabled());
  window.Move(1);
  // With five races the window stops at 3, so the last round can stand in the middle column. With
  // three races there is still one step from 0, and with two races none, which the checks at the
  // end of this test cover.
  EXPECT_EQ(model.GetFirstRound(), 3) << "no further right";
  SInputMessage left{0, CKD_ZInputMng::kJoy1Left, 0, 0};
  // Five presses for three steps: the window must stop at 0 and not go negative. Both the d-pad
  // and the joystick codes move it.
  for (int i = 0; i < 5; ++i) window.OnInput(&left);
  EXPECT_EQ(model.GetFirstRound(), 0);
  EXPECT_FALSE(window.Left().IsEnabled());
  SInputMessage up{0, CKD_ZInputMng::kPovUp, 0, 0};
  EXPECT_FALSE(window.OnInput(&up)) << "other keys go to the page";

  // Before the first round in the lobby: round 0 on, right only from three
  // rounds.
  StartChampionship(3, false);
  model.SetInitialWindow(false);
  // The model reads the championship live, but the arrows are set only when the window refreshes.
  // A championship changed from outside needs this call before the arrows can be trusted to match.
  window.Refresh();
  EXPECT_EQ(model.GetFirstRound(), 0);
  EXPECT_FALSE(window.Left().IsEnabled());
  EXPECT_TRUE(window.Right().IsEnabled());
  StartChampionship(2, false);
  window.Refresh();
  EXPECT_FALSE(window.Right().IsEnabled());
}

TEST_F(ChampStandings, TeamRowsSumTheirRidersRounds) {
  StartChampionship(4, true);
  Round({0, 1, 2, 3});  // teams 0 (Ann, Cid): 10 + 6; 1 (Bea, Dan): 8 + 5
  OLTeamChampResultsModel teams(host->manager.get());
  ASSERT_EQ(teams.GetLast(), 1);
  // Team points use their own scale, smaller than the riders' 25, 20, 16 and 13. After one round
  // of four, a team's total equals its first round, here 10 + 6 = 16.
  EXPECT_EQ(Text(teams, 0, OLChampResultsModel::kTotal), "16");
  EXPECT_EQ(Text(teams, 0, OLChampResultsModel::kRound1), "16");
  EXPECT_EQ(Text(teams, 1, OLChampResultsModel::kRound1), "13");
  EXPECT_EQ(Text(teams, 1, OLChampResultsModel::kRound2), "<empty>");
  // Picture names count from one while teams count from zero, so team 1 uses team02. The team
  // table shows the full picture in its first column, and the riders' table the small one in its
  // second, where row 1 is Bea of team 1.
  EXPECT_EQ(Image(teams, 1, 0), Picture("team02"));
  EXPECT_EQ(Text(teams, 2, OLChampResultsModel::kName), "<none>");
  OLChampResultsModel riders(host->manager.get());
  EXPECT_EQ(Image(riders, 1, 1), Picture("team02_small"));
}

TEST_F(ChampStandings, AfterTheRaceThePageSaysWhetherTheChampionshipIsOverAndLeaves) {
  m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  StartChampionship(2, false);
  Round({0, 1, 2, 3});
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  {
    Held<ZVOLChampResultAfterRace> page(movie, host->manager.get());
    EXPECT_FALSE(page.ShowsTeams());
    // One round of two has been run, so the championship goes on. The confirm label uses column 1
    // while rounds remain and column 0 once the last has been run. Leaving raises the same
    // transition as the ordinary race results.
    EXPECT_FALSE(ZVOLChampResultAfterRace::IsChampionshipOver());
    EXPECT_EQ(page.Confirm().Label().GetKey(), KeyOf("LEAVE_RACE"));
    EXPECT_EQ(page.Confirm().Label().GetColumn(), 1);
    page.InitWindow(0);
    Press(page, "PCBTN_CONFIRM");
    EXPECT_EQ(Raised(movie), std::vector<std::string>{"OL_END_RACE"});
    page.CloseWindow();
  }
  Round({1, 0, 2, 3});
  EXPECT_TRUE(ZVOLChampResultAfterRace::IsChampionshipOver());
  // The flag is changed after the rounds, so only the choice of table changes. The page reads it
  // when it is built, which is why a new page follows.
  m_db->m_poOLChampionship->m_bTeam = true;
  Held<ZVOLChampResultAfterRace> last(movie, host->manager.get());
  EXPECT_TRUE(last.ShowsTeams());
  EXPECT_EQ(last.Confirm().Label().GetColumn(), 0);
}

TEST_F(OnlinePages, DamagedRecordValuesFallBackToTheirLists) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  CKD_OLMatchOptions& record = m_db->m_poOptions->m_oQuickRoom;
  record.m_aiCurrent[CKD_OLMatchOptions::WORD_GAME_STYLE] = 99;
  record.m_aiCurrent[3] = 250;
  record.m_aiCurrent[CKD_OLMatchOptions::WORD_MAX_PLAYERS] = -7;
  record.m_aiCurrent[CKD_OLMatchOptions::WORD_COLLISIONS] = 1;
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLCreateMatchParams> page(movie, host->manager.get());
  // Each option falls back in its own way when the stored value is off its list: the style to its
  // first entry 0, the track to the free entry -1, the player limit to its minimum of 2. The
  // collisions value is valid and stays, so one bad value does not throw away the rest of the
  // record.
  EXPECT_EQ(page.GetValue(page.FindOption(CKD_OLMatchOptions::WORD_GAME_STYLE)), 0);
  EXPECT_EQ(page.GetValue(page.FindOption(3)), -1);
  EXPECT_EQ(page.GetValue(page.FindOption(CKD_OLMatchOptions::WORD_MAX_PLAYERS)), 2);
  EXPECT_EQ(page.GetValue(page.FindOption(CKD_OLMatchOptions::WORD_COLLISIONS)), 1);
}

// Random (the championship record's own default) is the weather list's
// last entry on both create pages: the record keeps it and the match asks
// for it; past it the list ends.
TEST_F(OnlinePages, BothCreatePagesOfferRandomWeather) {
  // The championship record is a kind of match options record, so one pointer type serves both
  // rows of the table.
  const struct {
    DB::EKD_GameMode mode;
    CKD_OLMatchOptions* record;
  } cases[] = {{DB::ONLINE_QUICKRACE, &m_db->m_poOptions->m_oQuickRoom},
               {DB::ONLINE_CHAMPIONSHIP, &m_db->m_poOptions->m_oChampRoom}};
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    m_db->SetGameMode(c.mode);
    // 4 is the value of the Random entry. The page shows it and passes it on unchanged in the
    // match data, so no weather has been drawn at this point. 5 is past the end and must be
    // refused, while 2 shows that ordinary entries still work.
    c.record->m_aiCurrent[CKD_OLMatchOptions::WORD_WEATHER] = 4;
    Held<CKD_ZVOLCreateMatchParams> page(movie, host->manager.get());
    const int weather = page.FindOption(CKD_OLMatchOptions::WORD_WEATHER);
    EXPECT_EQ(page.GetValue(weather), 4);
    EXPECT_EQ(page.BuildMatchData().GetWeather(), 4);
    EXPECT_TRUE(page.SetValue(weather, 2));
    EXPECT_FALSE(page.SetValue(weather, 5));
  }
}

TEST_F(OnlinePages, SearchPageClearsOnBackAndSearchesOnConfirm) {
  ASSERT_TRUE(guest->manager->LoginMatchMaker());
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  {
    Held<CKD_ZVOLSearchMatchParams> page(movie, guest->manager.get());
    // On the search page every option accepts -1, meaning that it does not matter. The create page
    // differs, since its style needs a real value.
    for (int i = 0; i < page.GetOptionCount(); ++i) EXPECT_TRUE(page.SetValue(i, -1)) << i;
    EXPECT_TRUE(page.SetValue(page.FindOption(CKD_OLMatchOptions::WORD_WEATHER), 2));
    page.RefreshRows();
    Press(page, "PCBTN_CONFIRM");
    EXPECT_EQ(Raised(movie), std::vector<std::string>{"GOTO_MATCH_LIST"});
    EXPECT_EQ(m_db->m_poOptions->m_oQuickSearch.m_aiCurrent[CKD_OLMatchOptions::WORD_WEATHER], 2);
    // The search started by confirm is awaited before back is pressed, so the clearing below is
    // tested with results present and no search still running.
    ASSERT_TRUE(Run([&] { return guest->manager->GetSearchManager()->AreResultsReady(); }));
    Press(page, "PCBTN_BACK");
  }
  Held<CKD_ZVOLSearchMatchParams> again(movie, guest->manager.get());
  // Back resets the search record, so the weather of 2 that was stored a moment ago must be gone
  // too. A player who returns to this page starts with no restriction at all.
  for (int i = 0; i < again.GetOptionCount(); ++i) EXPECT_EQ(again.GetValue(i), -1) << i;
}

TEST(OnlineFilterModel, ExtraEntryComesFirst) {
  // The inner list runs from 2 to 5. The filter puts one entry in front under the fixed value -1,
  // so stepping has to jump the gap: from -1 to 2 and from 2 back to -1. The values 0 and 1 do not
  // exist. Between inner values it passes the step on, as from 3 to 4.
  ZTK_DefaultListModel inner(2, 5, 1);
  ZTK_OLServerSearchFilterModel filter(&inner, "OL_SEARCH_NOT_IMPORTANT");
  EXPECT_EQ(filter.GetFirst(), -1);
  EXPECT_EQ(filter.GetLast(), 5);
  EXPECT_EQ(filter.Next(-1), 2);
  EXPECT_EQ(filter.Prev(2), -1);
  EXPECT_EQ(filter.Next(3), 4);
  EXPECT_EQ(filter.Prev(4), 3);
  CKD_ZTextEntry text;
  ASSERT_TRUE(filter.GetItemText(-1, 0, text));
  EXPECT_EQ(text.GetKey(), KeyOf("OL_SEARCH_NOT_IMPORTANT"));
  // The extra entry has a text in column 0 only. Asking for another column answers false, and
  // values from the inner list are still answered by that list.
  EXPECT_FALSE(filter.GetItemText(-1, 1, text));
  ASSERT_TRUE(filter.GetItemText(3, 0, text));
  EXPECT_TRUE(text.IsLiteral());
}

// ---------------------------------------------------------------- the match list

TEST_F(OnlinePages, MatchListShowsTheResultsAndJoinsOnlyOnesThatExist) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  ASSERT_TRUE(host->manager->LoginMatchMaker());
  ASSERT_TRUE(guest->manager->LoginMatchMaker());
  ONLINE::MatchData m;
  m.m_uMatchType = 1;
  m.m_iPublicSlots = 4;
  m.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
  m.m_iStyle = 2;
  m.m_iOptionCOL = 1;
  // Track 2, weather 1 and three laps, each of which is read back further down. The cockpit option
  // is not set on purpose, so that an open value can be checked as well.
  m.m_oVariable = ONLINE::VariableMatchData{2, 1, 3};
  host->manager->CreateMatch(m);
  ASSERT_TRUE(Run([&] { return host->Session() && host->MM().GetState() == NET::MM_STATE_LOBBY; }));

  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLSearchResult> page(movie, guest->manager.get());
  ASSERT_TRUE(page.InitWindow(0));
  page.Refresh();
  // Having no results because no search has run looks the same as a search that found nothing.
  // Confirm is hidden in both cases, since there would be no row to join.
  EXPECT_TRUE(page.IsNoMatchShown()) << "no search yet";
  EXPECT_TRUE(page.PcButton(CVOS_ZView::kConfirm).IsHidden());

  ONLINE::MatchData filter;
  filter.m_uMatchType = 1;
  filter.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
  guest->manager->GetSearchManager()->Search(filter, 30);
  // The search is already running when the page begins to wait. The overlay is taken down by the
  // page hearing that the results are there, not by the test.
  page.StartWait();
  ASSERT_TRUE(Run([&] { return guest->manager->GetSearchManager()->AreResultsReady(); }));
  EXPECT_FALSE(guest->manager->GetViewHelper()->IsShown()) << "the results end the wait";
  EXPECT_FALSE(page.IsNoMatchShown());
  EXPECT_FALSE(page.PcButton(CVOS_ZView::kConfirm).IsHidden());
  EXPECT_EQ(page.Matches().GetLast(), 0);

  // The row's texts, and nothing for rows past the results.
  CKD_ZTextEntry text;
  ASSERT_TRUE(page.Matches().GetItemText(0, 1, text));
  EXPECT_EQ(std::u16string(text.GetText()), u"Host");
  ASSERT_TRUE(page.Matches().GetItemText(0, 3, text));
  // One result was found, so row 0 is the only valid one. Row 1 is just past it, 8 is further out
  // and -1 lies before the start. The model must answer false for each instead of reading beyond
  // its results.
  for (int row : {1, 8, -1})
    EXPECT_FALSE(page.Matches().GetItemText(row, 1, text)) << row;

  // The highlighted match's settings, each read against its list.
  struct Case {
    int column;
    const char* key;
    uint16_t keyColumn;
  } cases[] = {
      {ZTK_RoomInfoModel::kStyle, "REALISM_STYLE", 2},
      {ZTK_RoomInfoModel::kWeather, "WEATHER_CONDITION", 1},
      {ZTK_RoomInfoModel::kCollisions, "YES", 0},
  };
  for (const Case& c : cases) {
    // Each setting is a dictionary key whose column picks the entry. Style 2 and weather 1 use
    // their values as columns directly, whereas collisions uses a separate key for yes at column
    // 0. That is why the table lists both key and column.
    ASSERT_TRUE(page.Info().GetItemText(0, c.column, text)) << c.column;
    EXPECT_EQ(text.GetKey(), KeyOf(c.key)) << c.column;
    EXPECT_EQ(text.GetColumn(), c.keyColumn) << c.column;
  }
  ASSERT_TRUE(page.Info().GetItemText(0, ZTK_RoomInfoModel::kTrack, text));
  EXPECT_EQ(std::u16string(text.GetText()), u"Dunes");
  EXPECT_FALSE(page.Info().GetItemText(0, ZTK_RoomInfoModel::kCockpit, text)) << "an open value names no text";

  // An index past the results joins nothing; the one result joins.
  EXPECT_FALSE(page.JoinIndex(1));
  // Indexes past the results fail without raising a transition. The page must not go to the lobby
  // when no join has begun.
  EXPECT_FALSE(page.JoinIndex(8 + 3));
  EXPECT_TRUE(Raised(movie).empty());
  ASSERT_TRUE(page.JoinIndex(0));
  // The chosen index is static, so it remains readable without the page at hand, for example after
  // the game flow has moved on to the lobby.
  EXPECT_EQ(CKD_ZVOLSearchResult::GetSelectedMatch(), 0);
  EXPECT_EQ(guest->manager->GetLobbyOrigin(), 1);
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"GOTO_LOBBY"});
  ASSERT_TRUE(Run([&] { return guest->Session() && host->Session()->GetPlayerCount() == 2; }));

  Press(page, "PCBTN_BACK");
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"GO_BACK"});
  // Back throws the search results away, so a later visit begins without an old list whose matches
  // may be gone.
  EXPECT_FALSE(guest->manager->GetSearchManager()->HasResults());
  page.CloseWindow();
}

TEST_F(OnlinePages, RoomInfoWithoutAMatchShowsEmptyTexts) {
  ZTK_RoomInfoModel info(host->manager.get());
  CKD_ZTextEntry text;
  for (int column = 0; column < ZTK_RoomInfoModel::kColumns; ++column) {
    ASSERT_TRUE(info.GetItemText(0, column, text)) << column;
    EXPECT_EQ(text.GetKey(), KeyOf("EMPTY_STRING")) << column;
    // With no match selected every column still answers true with the blank text, so the panel
    // clears what it showed before. The laps column uses column 8 of that key and the others
    // column 1.
    EXPECT_EQ(text.GetColumn(), column == ZTK_RoomInfoModel::kLaps ? 8 : 1) << column;
  }
  // Selecting an index the search does not have turns into kNone and is not kept. The special
  // value for the current session is accepted even though there is no session yet, and the texts
  // then depend on whether one exists.
  info.Select(5);
  EXPECT_EQ(info.GetSelected(), ZTK_RoomInfoModel::kNone) << "no such result";
  info.Select(ZTK_RoomInfoModel::kCurrentSession);
  EXPECT_EQ(info.GetSelected(), ZTK_RoomInfoModel::kCurrentSession);
  m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  EXPECT_FALSE(info.GetItemText(0, ZTK_RoomInfoModel::kTrack, text)) << "a championship names no track here";
}

// ---------------------------------------------------------------- the lobby

TEST_F(OnlinePages, PlayersModelAnswersOnlyForMembersInTheLobby) {
  ZTK_OLPlayersListModel before(host->manager.get());
  EXPECT_EQ(before.GetLast(), -1) << "no session";
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  ZTK_OLPlayersListModel players(host->manager.get());
  ASSERT_EQ(players.GetLast(), 1);
  int local = -1;
  // The order of the members is not fixed, so the local player's row is found by its highlight.
  // The name is then checked in that row only.
  for (int row = 0; row <= 1; ++row)
    if (players.GetItemStyle(row) == ZTK_ListModel::kHighlightStyle) local = row;
  ASSERT_GE(local, 0);
  CKD_ZTextEntry name;
  ASSERT_TRUE(players.GetItemText(local, 1, name));
  ASSERT_NE(name.GetText(), nullptr);
  EXPECT_EQ(std::u16string(name.GetText()), u"Host");
  // A row just before, one just after and one far out. Text and image answer false and the style
  // falls back to normal, so a table drawing more rows than there are members shows nothing in
  // them.
  for (int row : {-1, 2, 1000000}) {
    CKD_ZTextEntry text;
    CVOS_ZOBitmap::CKD_ZOBitmapData image;
    EXPECT_FALSE(players.GetItemText(row, 1, text)) << row;
    EXPECT_FALSE(players.GetItemImage(row, 0, image)) << row;
    EXPECT_EQ(players.GetItemStyle(row), ZTK_ListModel::kNormalStyle) << row;
  }
}

TEST(OnlinePlayersModel, StatusPicturesAndTeamIcons) {
  struct Case {
    uint32_t status;
    const char* image;
  } cases[] = {
      {ONLINE::PLAYER_IN_LOBBY, "mp_rosso"}, {ONLINE::PLAYER_READY, "mp_verde"},
      {ONLINE::PLAYER_SPECTATOR, "mp_giallo"}, {ONLINE::PLAYER_NONE, nullptr},
      {ONLINE::PLAYER_RACING_SEEN, nullptr},  {99, nullptr},
  };
  for (const Case& c : cases) {
    // The function returns null for states without a light. A std::string cannot be made from
    // null, hence the conversion to an empty string on both sides of the comparison.
    const char* image = ZTK_OLPlayersListModel::ReadyImageOf(c.status);
    EXPECT_EQ(image ? std::string(image) : "", c.image ? std::string(c.image) : "") << c.status;
  }
  // Teams 0 to 5 map to team01 to team06. Outside that range the result is an empty name, not
  // null, so unlike the ready picture it can be used directly as a string.
  EXPECT_STREQ(ZTK_OLPlayersListModel::TeamImageOf(0), "team01");
  EXPECT_STREQ(ZTK_OLPlayersListModel::TeamImageOf(5), "team06");
  EXPECT_STREQ(ZTK_OLPlayersListModel::TeamImageOf(6), "");
  EXPECT_STREQ(ZTK_OLPlayersListModel::TeamImageOf(-1), "");
}

// With a track list, every page that names a track names it as the player
// knows it (the list's display name), never by the name it travels under
// online ("trk_..."): the lobby's settings, the create page's track row,
// the championship's track list and the leaderboard's track filter.
TEST_F(OnlinePages, PagesNameTracksByTheirDisplayNames) {
  CDB_TrackMng* tracks = m_db->m_poTracks;
  tracks->Clear();
  tracks->m_poItems = DB::NewArray<CDB_Track>(3);
  tracks->m_uCount = 3;
  const char* const titles[3] = {"TRACK_HARBOUR", "TRACK_QUARRY", "TRACK_DUNES"};
  for (int i = 0; i < 3; ++i) {
    tracks->m_poItems[i].m_oKey = SDB_Key(("T" + std::to_string(i)).c_str());
    // The title holds the text's key as a signed number. KeyOf gives the same key, so a page that
    // shows the title can be recognised by it.
    tracks->m_poItems[i].m_oTitle.m_iEntry = static_cast<int32_t>(KeyOf(titles[i]));
  }
  // A display name arrives as a dictionary key, whereas the names used online are plain literals.
  // Requiring a key entry is what tells the two apart.
  auto names = [&](const CKD_ZTextEntry& text, int track) {
    return !text.IsLiteral() && text.GetKey() == KeyOf(titles[track]);
  };
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);

  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  {
    Held<CKD_ZVOLLobbyStd> lobby(movie, guest->manager.get());
    ASSERT_TRUE(lobby.InitWindow(0));
    lobby.OnFrameLabel("FRM_NAV_EN");
    EXPECT_TRUE(names(lobby.SettingText(1), 1)) << "the lobby's track";
    lobby.CloseWindow();
  }
  {
    Held<CKD_ZVOLCreateMatchParams> create(movie, host->manager.get());
    // The track row is searched for by its list kind, as its position among the options is not
    // promised. GetList then gives the model behind that row, which is asked for all three tracks.
    int option = 0;
    while (option < create.GetOptionCount() && create.GetOption(option).list != CKD_ZVOLMatchParamsPage::kTracks) ++option;
    ZTK_ListModel* row = create.GetList(option);
    ASSERT_NE(row, nullptr);
    for (int t = 0; t < 3; ++t) {
      CKD_ZTextEntry text;
      ASSERT_TRUE(row->GetItemText(t, 0, text)) << t;
      EXPECT_TRUE(names(text, t)) << "the create page's track " << t;
    }
  }
  {
    // The mode is changed only after the quick-race pages are done. Both the championship page and
    // the leaderboard take their track lists from the same three database entries.
    m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
    m_db->m_poOLChampionship->Reset(false);
    Held<CKD_ZVOLChampTrackSelection> champ(movie, host->manager.get());
    for (int t = 0; t < 3; ++t) EXPECT_TRUE(names(champ.ListEntry(t).Label(), t)) << "the championship's track " << t;
  }
  {
    Held<ZVOLStatisticsEloView> board(movie, host->manager.get());
    ZTK_ListModel* filter = board.Filter(ZVOLStatisticsEloView::kTrackFilter).GetModel();
    ASSERT_NE(filter, nullptr);
    for (int t = 0; t < 3; ++t) {
      CKD_ZTextEntry text;
      ASSERT_TRUE(filter->GetItemText(t, 0, text)) << t;
      EXPECT_TRUE(names(text, t)) << "the leaderboard's track " << t;
    }
  }
}

TEST_F(OnlinePages, LobbiesGetReadyStartAndGoToTheRace) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  CKD_ZFlashFile* hostMovie = LoadPage();
  CKD_ZFlashFile* guestMovie = LoadPage();
  ASSERT_NE(hostMovie, nullptr);
  ASSERT_NE(guestMovie, nullptr);
  Held<CKD_ZVOLLobbyStd> hostLobby(hostMovie, host->manager.get());
  Held<CKD_ZVOLLobbyStd> guestLobby(guestMovie, guest->manager.get());
  ASSERT_TRUE(hostLobby.InitWindow(0));
  ASSERT_TRUE(guestLobby.InitWindow(0));
  // The page is open but does not follow the session until the movie reports that navigation is
  // enabled. Tests must send this label before they expect any reaction from a lobby.
  EXPECT_FALSE(hostLobby.IsLive());
  hostLobby.OnFrameLabel("FRM_NAV_EN");
  guestLobby.OnFrameLabel("FRM_NAV_EN");
  EXPECT_TRUE(hostLobby.IsLive());
  ASSERT_NE(hostLobby.SettingText(1).GetText(), nullptr);
  EXPECT_EQ(std::u16string(hostLobby.SettingText(1).GetText()), u"Quarry");
  EXPECT_LE(hostLobby.GetShownSeconds(), 20);

  // The host alone ready is not enough to start: the guest is not ready.
  // The page follows its own player's press at once: the button and the
  // row's status.
  Press(hostLobby, "PCBTN_CONFIRM");
  // The confirm button goes away at once, before any answer from the network, because the page
  // acts on its own player's press. The wait further down is for the session's own record of the
  // state.
  EXPECT_TRUE(hostLobby.PcButton(CVOS_ZView::kConfirm).IsHidden());
  auto statusKeys = [](CKD_ZVOLLobbyStd& lobby) {
    // A multiset, because the order of the two rows is not fixed and both could hold the same key.
    // One rider must read as ready and the other as not ready, in whichever rows they stand.
    std::multiset<uint32_t> keys;
    for (int row = 0; row < 2; ++row) {
      CKD_ZTextEntry status;
      if (lobby.Players().GetItemText(row, 2, status)) keys.insert(status.GetKey());
    }
    return keys;
  };
  EXPECT_EQ(statusKeys(hostLobby), (std::multiset<uint32_t>{KeyOf("READY"), KeyOf("OL_PLAYER_STATUS")}));
  ASSERT_TRUE(Run([&] { return host->Session()->GetLocalPlayerData()->m_uStatus == ONLINE::PLAYER_READY; }));

  // Back while ready only clears the ready state; back again asks to leave.
  Press(guestLobby, "PCBTN_CONFIRM");
  ASSERT_TRUE(Run([&] { return guest->Session()->GetLocalPlayerData()->m_uStatus == ONLINE::PLAYER_READY; }));
  Press(guestLobby, "PCBTN_BACK");
  // Checked with no network step in between: clearing the ready state takes effect locally at
  // once. The first back must not raise anything, or the player would be asked to leave by
  // accident.
  EXPECT_EQ(guest->Session()->GetLocalPlayerData()->m_uStatus, ONLINE::PLAYER_IN_LOBBY);
  EXPECT_TRUE(Raised(guestMovie).empty());
  Press(guestLobby, "PCBTN_BACK");
  EXPECT_EQ(Raised(guestMovie), std::vector<std::string>{"CONFIRM_LEAVE"});

  // Both ready: the host's confirm reads "START_RACE" and starts the race;
  // the set-up being complete takes both lobbies to the race.
  Press(guestLobby, "PCBTN_CONFIRM");
  // The host's page is updated with no time passing inside each network step, so it sees the
  // guest's state arrive. The condition itself is the session's, which needs every player ready.
  ASSERT_TRUE(Run([&] {
    hostLobby.Update(0.0f);
    return host->Session()->AreAllPlayersReady();
  }));
  hostLobby.RefreshReadyButtons();
  EXPECT_FALSE(hostLobby.PcButton(CVOS_ZView::kConfirm).IsHidden());
  // The same button has two jobs for the host. While others are not ready it marks the host ready,
  // and once all are ready it returns with a new label and starts the race.
  EXPECT_EQ(hostLobby.PcButton(CVOS_ZView::kConfirm).Label().GetKey(), KeyOf("START_RACE"));
  Press(hostLobby, "PCBTN_CONFIRM");
  ASSERT_TRUE(Run([&] {
    return host->MM().GetState() == NET::MM_STATE_INGAME && guest->MM().GetState() == NET::MM_STATE_INGAME;
  }));
  // Here the test plays the part of the game, which sets up the race on each machine. Both sides
  // must report completion before the lobbies raise the race, so both calls are needed.
  host->Session()->SetupRace();
  guest->Session()->SetupRace();
  std::vector<std::string> hostRaised, guestRaised;
  ASSERT_TRUE(Run([&] {
    // Each movie's names are collected in every step, since Raised clears them. The final
    // comparison also proves that each lobby raised the race exactly once up to that point.
    for (const std::string& r : Raised(hostMovie)) hostRaised.push_back(r);
    for (const std::string& r : Raised(guestMovie)) guestRaised.push_back(r);
    return !hostRaised.empty() && !guestRaised.empty();
  }));
  EXPECT_EQ(hostRaised, std::vector<std::string>{"GOTO_RACE"});
  EXPECT_EQ(guestRaised, std::vector<std::string>{"GOTO_RACE"});
  hostLobby.CloseWindow();
  guestLobby.CloseWindow();
}

// The host ready and then not (its back while ready) gets its customise
// button back, as a guest does: it stayed hidden while the race could not
// start yet, and the match options could no longer be changed.
TEST_F(OnlinePages, TheHostsCustomiseButtonComesBackWhenItIsNoLongerReady) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLLobbyStd> lobby(movie, host->manager.get());
  ASSERT_TRUE(lobby.InitWindow(0));
  lobby.OnFrameLabel("FRM_NAV_EN");
  CKD_ZOTextButton& customise = lobby.PcButton(CVOS_ZView::kExtra1);
  // The buttons are refreshed by hand after each state change, as the page's own Update does not
  // run in this test. Session state first, refresh second: the other way round would show the old
  // state.
  lobby.RefreshReadyButtons();
  EXPECT_FALSE(customise.IsHidden());
  Press(lobby, "PCBTN_CONFIRM");
  ASSERT_TRUE(Run([&] { return host->Session()->GetLocalPlayerData()->m_uStatus == ONLINE::PLAYER_READY; }));
  lobby.RefreshReadyButtons();
  EXPECT_TRUE(customise.IsHidden());
  Press(lobby, "PCBTN_BACK");
  ASSERT_TRUE(Run([&] { return host->Session()->GetLocalPlayerData()->m_uStatus == ONLINE::PLAYER_IN_LOBBY; }));
  lobby.RefreshReadyButtons();
  EXPECT_FALSE(customise.IsHidden());
  EXPECT_FALSE(lobby.PcButton(CVOS_ZView::kConfirm).IsHidden());
  lobby.CloseWindow();
}

// A team championship's lobby: the championship's settings box, the
// warning, and the team selector, which sends the local rider's team to
// everybody until the rider is ready or the championship has started.
TEST_F(OnlinePages, TeamLobbyPicksATeamUntilReadyOrStarted) {
  m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  CDB_OLChampionship* champ = m_db->m_poOLChampionship;
  ASSERT_NE(champ, nullptr);
  // The flags are set directly on the championship, without riders or rounds. MeetInLobby still
  // makes a quick-race match; the lobby takes its team view from the database's mode and team
  // flag, which is all this test needs.
  champ->m_bTeam = true;
  champ->m_bStarted = false;
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  CKD_ZFlashFile* hostMovie = LoadPage();
  CKD_ZFlashFile* guestMovie = LoadPage();
  ASSERT_NE(hostMovie, nullptr);
  ASSERT_NE(guestMovie, nullptr);
  Held<CKD_ZVOLLobbyBase> hostLobby(hostMovie, host->manager.get());
  Held<CKD_ZVOLLobbyBase> guestLobby(guestMovie, guest->manager.get());
  for (CKD_ZVOLLobbyBase* lobby : {&hostLobby, &guestLobby}) {
    ASSERT_TRUE(lobby->InitWindow(0));
    lobby->OnFrameLabel("FRM_NAV_EN");
  }
  EXPECT_TRUE(guestLobby.ChampBox().IsVisibleWish());
  EXPECT_FALSE(guestLobby.InfoBox().IsVisibleWish());
  ASSERT_NE(guestLobby.ChampSettingText(1).GetText(), nullptr);
  EXPECT_EQ(std::u16string(guestLobby.ChampSettingText(1).GetText()), u"Quarry");
  // Two riders: the warning asks for four, and nobody may get ready.
  EXPECT_EQ(hostLobby.GetWarningColumn(), 1);
  // Two players are below the four a team championship needs. The warning is up on the host and
  // confirm is hidden on both sides, so nobody can get ready. The team selector stays free, since
  // choosing a team is still useful.
  EXPECT_TRUE(hostLobby.WarningMovie().IsActiveWish());
  EXPECT_TRUE(hostLobby.PcButton(CVOS_ZView::kConfirm).IsHidden());
  EXPECT_TRUE(guestLobby.PcButton(CVOS_ZView::kConfirm).IsHidden());
  EXPECT_FALSE(guestLobby.IsTeamSelectorLocked());

  // The guest picks the fourth team: the host's list shows its picture.
  const uint64_t guestId = guest->Session()->GetLocalPlayerId();
  // The second argument makes the switch report the change, so the page hears it as it would a
  // player's step. The value 3 is the fourth team, whose picture is team04. The local data change
  // at once and the host's copy follows over the network.
  guestLobby.TeamSelector().SetValue(3, true);
  EXPECT_EQ(guest->Session()->GetLocalPlayerData()->m_iTeam, 3);
  ASSERT_TRUE(Run([&] {
    const ONLINE::PlayerDataPtr seen = host->Session()->GetPlayerData(guestId);
    return seen && seen->m_iTeam == 3;
  }));
  // With two members, the row without the highlight on the host's page is the guest's.
  int guestRow = -1;
  for (int row = 0; row <= 1; ++row)
    if (hostLobby.Players().GetItemStyle(row) != ZTK_ListModel::kHighlightStyle) guestRow = row;
  ASSERT_GE(guestRow, 0);
  CVOS_ZOBitmap::CKD_ZOBitmapData picture;
  ASSERT_TRUE(hostLobby.Players().GetItemImage(guestRow, 3, picture));
  CVOS_ZOBitmap::CKD_ZOBitmapData fourth;
  fourth.SetTextureName("team04");
  EXPECT_EQ(picture.id, fourth.id);

  // Values off the team list change nothing.
  for (int32_t team : {-1, 6, 1000})
    guestLobby.OnEvent(&guestLobby.TeamSelector(), 0, team);
  EXPECT_EQ(guest->Session()->GetLocalPlayerData()->m_iTeam, 3);

  // Ready, the rider's team is fixed; not ready again, it may change.
  guest->Session()->SetReady(true);
  guestLobby.UpdateReadyControls();
  EXPECT_TRUE(guestLobby.IsTeamSelectorLocked());
  // The event is sent to the page directly. A locked selector would not report a change, so this
  // proves that the page also refuses the value itself.
  guestLobby.OnEvent(&guestLobby.TeamSelector(), 0, 1);
  EXPECT_EQ(guest->Session()->GetLocalPlayerData()->m_iTeam, 3);
  Press(guestLobby, "PCBTN_BACK");
  EXPECT_FALSE(guestLobby.IsTeamSelectorLocked());

  // Once the championship has started the selector stays locked and the
  // warning shows while the teams do not hold.
  champ->m_bStarted = true;
  guestLobby.UpdateReadyControls();
  EXPECT_TRUE(guestLobby.IsTeamSelectorLocked());
  EXPECT_TRUE(guestLobby.WarningMovie().IsVisibleWish());
  guestLobby.OnEvent(&guestLobby.TeamSelector(), 0, 2);
  EXPECT_EQ(guest->Session()->GetLocalPlayerData()->m_iTeam, 3);

  // Outside a team championship there is no selector.
  champ->m_bTeam = false;
  hostLobby.UpdateReadyControls();
  // Without the team flag the selector counts as locked and the warning is inactive. The host's
  // page is used here, which had been showing the warning until now.
  EXPECT_TRUE(hostLobby.IsTeamSelectorLocked());
  EXPECT_FALSE(hostLobby.WarningMovie().IsActiveWish());
  hostLobby.CloseWindow();
  guestLobby.CloseWindow();
}

TEST_F(OnlinePages, LobbyLeavesAndGoesBackWhenTheSessionCloses) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLLobbyStd> lobby(movie, guest->manager.get());
  ASSERT_TRUE(lobby.InitWindow(0));
  lobby.OnFrameLabel("FRM_NAV_EN");
  Press(lobby, "PCBTN_extra1");
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"CUSTOMIZE"});
  // The confirmation comes back to the lobby as a transition of this name. The page does not go
  // back at once: it shows the wait overlay, leaves the session and raises GO_BACK only when the
  // session has closed.
  Press(lobby, "LEAVE_ROOM");
  EXPECT_TRUE(guest->manager->GetViewHelper()->IsShown());
  ASSERT_TRUE(Run([&] { return guest->Session() == nullptr; }));
  // The page waited for its session to close, then went back.
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"GO_BACK"});
  // The session it listened to is gone; the lobby survives its own close.
  lobby.CloseWindow();
}

TEST_F(OnlinePages, LobbyGoesBackWhenTheHostCloses) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLLobbyStd> lobby(movie, host->manager.get());
  ASSERT_TRUE(lobby.InitWindow(0));
  lobby.OnFrameLabel("FRM_NAV_EN");
  // The closing event is sent by hand while the session object still exists. The player had not
  // asked to leave, so the page has to go back on this event alone.
  host->Session()->NotifyListeners(ONLINE::SESSION_CLOSED, 0);
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"GO_BACK"});
  lobby.CloseWindow();
}

// ---------------------------------------------------------------- leaderboards

// ---------------------------------------------------------------- the customise pages

TEST_F(OnlinePages, TheHostsOpenChoicesFollowTheModeAndTheChampionship) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby(ONLINE::VariableMatchData{-1, -1, -1}));
  // In a quick race all three open values are the host's to choose. In a championship the track is
  // fixed by the round, while laps and weather stay open until it starts. After the start nothing
  // is open any more.
  struct Case {
    int32_t mode;
    bool started;
    bool track, laps, weather;
  } cases[] = {
      {DB::ONLINE_QUICKRACE, false, true, true, true},
      {DB::ONLINE_CHAMPIONSHIP, false, false, true, true},
      {DB::ONLINE_CHAMPIONSHIP, true, false, false, false},
  };
  for (const Case& c : cases) {
    m_db->SetGameMode(c.mode);
    m_db->m_poOLChampionship->m_bStarted = c.started;
    // The numbers are the options' keys: 3 the track, 4 the laps, 7 the weather. Any other key
    // answers false, and so does every key asked on the guest's session.
    EXPECT_EQ(host->Session()->IsOptionFree(3), c.track) << c.mode << c.started;
    EXPECT_EQ(host->Session()->IsOptionFree(4), c.laps) << c.mode << c.started;
    EXPECT_EQ(host->Session()->IsOptionFree(7), c.weather) << c.mode << c.started;
    EXPECT_FALSE(host->Session()->IsOptionFree(5)) << "no other key is a choice";
    EXPECT_FALSE(guest->Session()->IsOptionFree(4)) << "only the host decides";
  }
  m_db->m_poOLChampionship->m_bStarted = false;
}

TEST_F(OnlinePages, CustomisePagesOfferTheTabsTheMatchLeftOpen) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby(ONLINE::VariableMatchData{-1, -1, -1}));
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  using Page = CKD_ZVOLCustomizeBase;
  struct Case {
    int32_t mode;
    bool host;
    bool trackPage, optionsPage;
  } cases[] = {
      {DB::ONLINE_QUICKRACE, true, true, true},
      {DB::ONLINE_CHAMPIONSHIP, true, false, false},  // the championship fixes both
      {DB::ONLINE_QUICKRACE, false, false, false},    // a client has neither
  };
  for (const Case& c : cases) {
    m_db->SetGameMode(c.mode);
    std::unique_ptr<Page> page;
    if (c.host)
      page.reset(new Held<CKD_ZVOLHostCustomize>(movie, host->manager.get()));
    else
      page.reset(new Held<CKD_ZVOLClientCustomize>(movie, guest->manager.get()));
    // HasTab asks whether a tab has its place in the menu, HasTabPage whether there is a page
    // behind it. The two can differ: the host's track tab keeps its place in a championship
    // although nothing opens there.
    EXPECT_TRUE(page->HasTabPage(Page::kTeamTab));
    EXPECT_TRUE(page->HasTabPage(Page::kRiderTab));
    EXPECT_EQ(page->HasTabPage(Page::kTrackTab), c.trackPage) << c.mode << c.host;
    EXPECT_EQ(page->HasTabPage(Page::kOptionsTab), c.optionsPage) << c.mode << c.host;
    EXPECT_EQ(page->HasTab(Page::kTrackTab), c.host) << "the host's empty tab stays in its place";
    // No saved set-ups in this profile: the set-up tab is there, empty.
    EXPECT_TRUE(page->HasTab(Page::kSetupsTab));
    EXPECT_FALSE(page->HasTabPage(Page::kSetupsTab));
    EXPECT_FALSE(page->IsSetupTabAvailable());
  }
}

TEST_F(OnlinePages, HostsCustomisePageStartsFromTheMatchAndSendsItsChoicesOnBack) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby(ONLINE::VariableMatchData{1, 2, 4}));
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  // Both values are set to something other than the match's, so the checks after construction can
  // only pass if the page has copied laps 4 and weather 2 from the match.
  OnlineMenuDb::SetRaceLaps(9);
  OnlineMenuDb::SetRaceWeather(0);
  Held<CKD_ZVOLHostCustomize> page(movie, host->manager.get());
  EXPECT_EQ(OnlineMenuDb::GetRaceLaps(), 4) << "the match's laps";
  EXPECT_EQ(OnlineMenuDb::GetRaceWeather(), 2) << "the match's weather";
  EXPECT_FALSE(page.HasTabPage(CKD_ZVOLCustomizeBase::kTrackTab)) << "a fixed track";
  ASSERT_TRUE(page.InitWindow(0));

  // The race's values go to the match on back, and the guest hears them.
  OnlineMenuDb::SetRaceLaps(6);
  OnlineMenuDb::SetRaceWeather(3);
  Press(page, "PCBTN_BACK");
  ASSERT_TRUE(Run([&] {
    // The guest's copy of the match is read, not the host's. It changes only if the back button
    // really sent the new values over the network.
    const ONLINE::MatchDataPtr& m = guest->Session()->GetMatchData();
    return m && m->GetLaps() == 6 && m->GetWeather() == 3;
  }));
  EXPECT_EQ(host->Session()->GetMatchData()->GetTrack(), 1) << "the track stays";
  page.CloseWindow();
}

TEST_F(OnlinePages, ClientsCustomisePageSendsTheRiderOnBack) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  CDB_PilotMng* riders = m_db->m_poPilots;
  riders->m_poItems = DB::NewArray<CDB_Pilot>(3);
  ASSERT_NE(riders->m_poItems, nullptr);
  riders->m_uCount = 3;
  // The current rider is the third of the list. The session carries the rider as its index there,
  // which is why the host expects 2.
  m_db->m_poRaceMng->m_poPilot = riders->GetItem(2);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLClientCustomize> page(movie, guest->manager.get());
  ASSERT_TRUE(page.InitWindow(0));
  Press(page, "PCBTN_BACK");
  const uint64_t guestId = guest->Session()->GetLocalPlayerId();
  EXPECT_TRUE(Run([&] {
    // Host and guest share one database here, so looking at it would prove nothing. The guest's
    // data as seen in the host's session have crossed the network.
    const ONLINE::PlayerDataPtr seen = host->Session()->GetPlayerData(guestId);
    return seen && seen->m_iRiderId == 2;
  })) << "the host sees the guest's rider";
  page.CloseWindow();
  m_db->m_poRaceMng->m_poPilot = nullptr;
}

TEST_F(OnlinePages, CustomisePagesFollowTheSessionToTheRaceOrOut) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  // Loading may itself have raised something. One frame and a read with the result dropped make
  // sure the checks below see only what the customise pages raise.
  Frame();
  Raised(movie);
  // The race set up: the host moves on at once, the client when its page
  // is idle; a busy client moves on at its next navigation label.
  Held<CKD_ZVOLHostCustomize> hostPage(movie, host->manager.get());
  ASSERT_TRUE(hostPage.InitWindow(0));
  hostPage.OnEvent(host->Session(), ONLINE::SESSION_RACE_SETUP, 0);
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"GOTO_RACE"});
  hostPage.CloseWindow();

  Held<CKD_ZVOLClientCustomize> idle(movie, guest->manager.get());
  ASSERT_TRUE(idle.InitWindow(0));
  // An enabled input is how the client's page recognises that it is idle. With it off, the page is
  // taken to be in the middle of an animation or an inner page, and the move to the race is held
  // back.
  movie->SetInputEnabled(true);
  // The host page's transition went to the game flow: the navigation is
  // free again, as the player leaves it once it has handed it over.
  movie->GetNavigation()->SetTransitionPending(false);
  idle.OnEvent(guest->Session(), ONLINE::SESSION_RACE_SETUP, 0);
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"GOTO_RACE"});
  idle.CloseWindow();

  Held<CKD_ZVOLClientCustomize> busy(movie, guest->manager.get());
  ASSERT_TRUE(busy.InitWindow(0));
  movie->SetInputEnabled(false);
  busy.OnEvent(guest->Session(), ONLINE::SESSION_RACE_SETUP, 0);
  EXPECT_TRUE(Raised(movie).empty()) << "busy: it waits";
  movie->SetInputEnabled(true);
  // The event was delivered by hand, so the manager's wait state is set by hand too. When the next
  // navigation label arrives, the page finds that the race is set up and makes the move it had put
  // off.
  guest->manager->SetWaitState(ONLINE::WAIT_RACE_SETUP);
  busy.OnFrameLabel("FRM_NAV_EN");
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"GOTO_RACE"});
  guest->manager->SetWaitState(ONLINE::WAIT_NONE);
  // Events from anything but the session change nothing.
  busy.OnEvent(host->Session(), ONLINE::SESSION_CLOSED, 0);
  EXPECT_TRUE(Raised(movie).empty());
  busy.CloseWindow();

  // The session closing under an open page: "EXIT".
  Held<CKD_ZVOLClientCustomize> open(movie, guest->manager.get());
  ASSERT_TRUE(open.InitWindow(0));
  guest->Session()->Leave();
  ASSERT_TRUE(Run([&] {
    const std::vector<std::string> raised = Raised(movie);
    // Leaving may raise other transitions as well, so EXIT only has to be among them. Names read
    // in earlier steps are dropped, which is fine as the search ends in the step where EXIT
    // appears.
    return std::find(raised.begin(), raised.end(), "EXIT") != raised.end();
  }));
  open.CloseWindow();
}

TEST_F(OnlinePages, RaceOptionsEditTheRaceWithinTheCreateRecordsLaps) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby(ONLINE::VariableMatchData{1, -1, -1}));
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  CKD_OLMatchOptions* create = OnlineMenuDb::GetMatchOptions(OnlineMenuDb::kQuickCreate);
  ASSERT_NE(create, nullptr);
  // The laps offered on this tab are limited by the create record, here 2 to 6. A race value of 40
  // is off that list and the switch shows the nearest end, 6.
  create->m_aiCurrent[CKD_OLMatchOptions::WORD_MIN_LAPS] = 2;
  create->m_aiCurrent[CKD_OLMatchOptions::WORD_MAX_LAPS] = 6;
  OnlineMenuDb::SetRaceLaps(40);  // off the list: the nearest end shows
  OnlineMenuDb::SetRaceWeather(1);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLRaceOptions> tab(movie, host->manager.get());
  ZTK_LabelSwitch& laps = tab.Switch(CKD_ZVOLRaceOptions::kLaps);
  ZTK_LabelSwitch& weather = tab.Switch(CKD_ZVOLRaceOptions::kWeather);
  EXPECT_EQ(laps.GetModel()->GetFirst(), 2);
  EXPECT_EQ(laps.GetModel()->GetLast(), 6);
  EXPECT_EQ(laps.GetValue(), 6);
  EXPECT_EQ(weather.GetValue(), 1);
  EXPECT_FALSE(tab.IsRowLocked(CKD_ZVOLRaceOptions::kLaps));
  EXPECT_FALSE(tab.IsRowLocked(CKD_ZVOLRaceOptions::kWeather));

  laps.SetValue(3, true);
  weather.SetValue(4, true);
  // Confirm copies the switches into the race. Cancel does the opposite and puts the race's values
  // back into the switches, so the changes to 5 laps and weather 0 disappear and the race keeps 3
  // and 4.
  ASSERT_TRUE(tab.ConfirmEdit());
  EXPECT_EQ(OnlineMenuDb::GetRaceLaps(), 3);
  EXPECT_EQ(OnlineMenuDb::GetRaceWeather(), 4);
  laps.SetValue(5, true);
  weather.SetValue(0, true);
  ASSERT_TRUE(tab.CancelEdit());
  EXPECT_EQ(laps.GetValue(), 3) << "backing out puts the race's value back";
  EXPECT_EQ(weather.GetValue(), 4);
  EXPECT_EQ(OnlineMenuDb::GetRaceLaps(), 3);
}

TEST_F(OnlinePages, RaceOptionsLockWhatTheMatchFixed) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby(ONLINE::VariableMatchData{1, 2, -1}));
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  OnlineMenuDb::SetRaceWeather(2);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLRaceOptions> tab(movie, host->manager.get());
  EXPECT_FALSE(tab.IsRowLocked(CKD_ZVOLRaceOptions::kLaps));
  EXPECT_TRUE(tab.IsRowLocked(CKD_ZVOLRaceOptions::kWeather));
  // The value is forced onto a locked row, which a player could not do. Confirm has to skip that
  // row, or the host would alter weather that the match promised to those who joined.
  tab.Switch(CKD_ZVOLRaceOptions::kWeather).SetValue(0, true);
  ASSERT_TRUE(tab.ConfirmEdit());
  EXPECT_EQ(OnlineMenuDb::GetRaceWeather(), 2) << "a locked row writes nothing";
}

TEST_F(OnlinePages, StatisticsSelectionRaisesTheLeaderboardKinds) {
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<CKD_ZVOLStatisticsSelectionView> page(movie, host->manager.get());
  ASSERT_TRUE(page.InitWindow(0));
  const char* const pressed[] = {"BTN_opt00", "BTN_opt01", "BTN_opt02", "BTN_opt03"};
  const std::vector<std::string> raised[] = {{"BTN_quick"}, {"BTN_champ"}, {"BTN_teamch"}, {}};
  for (int i = 0; i < 4; ++i) {
    Press(page, pressed[i]);
    EXPECT_EQ(Raised(movie), raised[i]) << pressed[i];
  }
  page.CloseWindow();
}

class LeaderboardPage : public OnlinePages {
 protected:
  void SetUp() override {
    OnlinePages::SetUp();
    ASSERT_TRUE(host->manager->LoginMatchMaker());
    // The manager owns the reader through the unique_ptr, and the raw pointer is kept only to
    // inspect the reads and to answer them. It becomes invalid when the host is destroyed in
    // TearDown.
    reader = new ONLINE::test::FakeStatsReader();
    host->manager->SetStatsReader(std::unique_ptr<NET::CNetStatsManagerBase>(reader));
    // The player's id exists only after the login above. Board uses it to place the local player
    // among the ranked riders.
    me = host->MM().GetLocalPlayer()->GetUID();
    movie = LoadPage();
    ASSERT_NE(movie, nullptr);
  }
  // The page opened on a kind, as the game flow opens it.
  std::unique_ptr<Held<ZVOLStatisticsEloView>> Open(const char* kind) {
    // The leaderboard's kind is passed through a global text that the page reads when it is
    // constructed. It is cleared straight afterwards, so no page opened later picks it up.
    // InitWindow comes after that, as the kind has already been taken.
    KD_SetPageOpenText(kind);
    std::unique_ptr<Held<ZVOLStatisticsEloView>> page(new Held<ZVOLStatisticsEloView>(movie, host->manager.get()));
    KD_SetPageOpenText(nullptr);
    EXPECT_TRUE(page->InitWindow(0));
    return page;
  }
  // Riders ranked from first, the local player at place mine (0: absent).
  NET::CStatsTable Board(uint32_t first, int count, uint32_t total, int mine = 0) {
    // Builds count rows for the places from first on. The row whose place equals mine carries the
    // local player's id and the others get made-up ids from 9000 up. Ratings fall from 2000 by one
    // a row. total is separate from count, so a board can promise more rows than it brings.
    std::vector<std::pair<uint64_t, int32_t>> rows;
    for (int i = 0; i < count; ++i)
      rows.emplace_back(static_cast<int>(first) + i == mine ? me : 9000 + first + i, 2000 - i);
    return ONLINE::test::MakeBoard(first, rows, total);
  }
  ONLINE::test::FakeStatsReader* reader = nullptr;
  uint64_t me = 0;
  CKD_ZFlashFile* movie = nullptr;
};

TEST_F(LeaderboardPage, AnEmptyLeaderboardShowsNoMatchAndNoButtons) {
  auto page = Open("quickrace");
  // Opening the page starts exactly one read. The fake reader does nothing until Answer is called,
  // so the state in between can be checked.
  ASSERT_EQ(reader->reads.size(), 1u) << "the page reads as it opens";
  EXPECT_TRUE(page->Model().IsReading());
  reader->Answer(Board(1, 0, 0));
  EXPECT_FALSE(page->Model().IsReading());
  EXPECT_EQ(page->Model().GetLast(), -1);
  EXPECT_TRUE(page->NoMatch().IsActiveWish());
  EXPECT_FALSE(page->RightArrow().IsActiveWish());
  EXPECT_FALSE(page->LeftArrow().IsActiveWish());
  for (CVOS_ZView::ePcButton b : {CVOS_ZView::kConfirm, CVOS_ZView::kExtra1, CVOS_ZView::kExtra2})
    EXPECT_FALSE(page->PcButton(b).IsEnabled()) << b;

  // Rows: the buttons come back, the arrows follow the pages.
  Press(*page, "PCBTN_EXTRA2");
  ASSERT_EQ(reader->reads.size(), 2u);
  // Twenty rows are more than one page of eight, so the right arrow appears. The left one stays
  // away because the first page is showing. Extra 2 reads the board again, and it must work
  // although its button was disabled while the board was empty.
  reader->Answer(Board(1, 20, 20));
  EXPECT_FALSE(page->NoMatch().IsActiveWish());
  EXPECT_TRUE(page->PcButton(CVOS_ZView::kExtra1).IsEnabled());
  EXPECT_TRUE(page->RightArrow().IsActiveWish());
  EXPECT_FALSE(page->LeftArrow().IsActiveWish());
  CKD_ZTextEntry name, rating;
  ASSERT_TRUE(page->Elo().GetItemText(0, 1, name));
  ASSERT_TRUE(page->Elo().GetItemText(0, 3, rating));
  EXPECT_EQ(std::u16string(rating.GetText()), u"2000");
  page->CloseWindow();
}

TEST_F(LeaderboardPage, FilterChangesMakeOneReadAfterTheLast) {
  auto page = Open("quickrace");
  reader->Answer(Board(1, 3, 3));
  page->Filter(ZVOLStatisticsEloView::kStyleFilter).StepNext();
  // Stepping a filter does not read at once but arms a delay, and each further step restarts it.
  // By the check below 0.6 s have passed since the first change but only 0.3 s since the second,
  // and there is still one read. Without the restart a read would have gone out already.
  page->Update(0.3f);
  page->Filter(ZVOLStatisticsEloView::kStyleFilter).StepNext();
  EXPECT_TRUE(page->IsDelayedReadArmed());
  page->Update(0.3f);
  EXPECT_EQ(reader->reads.size(), 1u) << "0.3 s after the second change";
  page->Update(0.3f);
  ASSERT_EQ(reader->reads.size(), 2u);
  // Style 2 on the first track.
  EXPECT_EQ(reader->reads.back().GetFields()[0], ONLINE::GetLeaderboardId(0, 2, 0));
  EXPECT_EQ(reader->reads.back().GetStartPosition(), 0);
  page->Update(1.0f);
  EXPECT_EQ(reader->reads.size(), 2u);
  page->CloseWindow();
}

TEST_F(LeaderboardPage, ChampionshipLeaderboardsDoNotDependOnTheTrack) {
  struct Case {
    const char* kind;
    int32_t expected;
  } cases[] = {{"championship", 1}, {"team_championship", 2}, {"quickrace", 0},
               {"championshipX", 0}, {"", 0}, {nullptr, 0}};
  // The kind is matched as a whole word: a name with one letter too many counts as unknown.
  // Unknown, empty and null texts all give 0, the quick race.
  for (const Case& c : cases) EXPECT_EQ(ZVOLStatisticsEloView::KindOf(c.kind), c.expected) << (c.kind ? c.kind : "null");
  auto page = Open("championship");
  ASSERT_EQ(reader->reads.size(), 1u);
  EXPECT_EQ(reader->reads[0].GetFields()[0], 7u);
  reader->Answer(Board(1, 3, 3));
  page->Filter(ZVOLStatisticsEloView::kTrackFilter).StepNext();
  // Changing the track still causes a read once the delay is over, but the board id stays 7, since
  // championship boards are not kept per track.
  page->Update(0.6f);
  ASSERT_EQ(reader->reads.size(), 2u);
  EXPECT_EQ(reader->reads[1].GetFields()[0], 7u);
  page->CloseWindow();
}

TEST_F(LeaderboardPage, FindMeJumpsToThePlayersPlaceOrSaysNothingFound) {
  auto page = Open("quickrace");
  reader->Answer(Board(1, 8, 40));
  Raised(movie);
  Press(*page, "PCBTN_EXTRA1");
  ASSERT_EQ(reader->reads.size(), 2u);
  // Find me does not know the place in advance, so it asks for the rows around one player, the
  // local one. An answer that does not contain that id means the player is not ranked.
  EXPECT_EQ(reader->reads[1].GetStatsMode(), NET::STATS_READ_AROUND_PLAYER);
  ASSERT_EQ(reader->reads[1].GetPlayers().size(), 1u);
  EXPECT_EQ(reader->reads[1].GetPlayers()[0], me);
  reader->Answer(Board(1, 8, 40));
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"NOTHING_FOUND"});
  EXPECT_EQ(page->Model().GetLast(), -1) << "the results are cleared";

  // Ranked 19th: the third page of eight.
  Press(*page, "PCBTN_EXTRA1");
  ASSERT_EQ(reader->reads.size(), 3u);
  // The answer covers places 12 to 27 and the player is at 19, which is row 18 counted from zero.
  // 18 / 8 gives page 2, the third page. Row 18 is highlighted and its neighbour is not.
  reader->Answer(Board(12, 16, 40, 19));
  EXPECT_TRUE(Raised(movie).empty());
  EXPECT_EQ(page->Pages().GetPage(), 2);
  EXPECT_EQ(page->Model().GetItemStyle(18), ZTK_ListModel::kHighlightStyle);
  EXPECT_EQ(page->Model().GetItemStyle(17), ZTK_ListModel::kNormalStyle);
  // Once the player is found the model goes back to reading by page. Otherwise turning to the next
  // page would ask for the rows around the player again.
  EXPECT_EQ(page->Model().Reading().Desc().readType, ONLINE::STATS_READ_TYPE_PAGE);
  page->CloseWindow();
}

TEST_F(LeaderboardPage, RowsReadTheirPageAndTheLastRowIsBounded) {
  OLEloStatsListModel model(host->manager.get(), 6);
  model.Elo().SetRace(0, 0);
  model.StartRead(0);
  reader->Answer(Board(1, 6, 1500000));
  // The reader reports 1,500,000 rows, which the model cuts to kLastRow. Rows beyond that are
  // refused below, whatever the board claims to hold.
  EXPECT_EQ(model.GetLast(), StatsListModelBase::kLastRow);
  CKD_ZTextEntry text;
  // Row 30 is not loaded: asking for it reads from row 12 (page 5 ends at
  // row 35, 36 - 24 = 12) and shows nothing meanwhile.
  EXPECT_FALSE(model.GetItemText(30, 0, text));
  ASSERT_EQ(reader->reads.size(), 2u);
  EXPECT_EQ(reader->reads[1].GetStartPosition(), 12);
  // Row 0 was loaded before, yet it shows nothing while the new read runs. The old rows are not
  // offered once a read for other rows has begun.
  EXPECT_FALSE(model.GetItemText(0, 0, text)) << "nothing while a read runs";
  // The read started at position 12, counted from zero, so the answer begins with place 13 and
  // brings 24 rows. Row 30 is among them and shows its place, 31.
  reader->Answer(Board(13, 24, 1500000));
  ASSERT_TRUE(model.GetItemText(30, 0, text));
  EXPECT_EQ(std::u16string(text.GetText()), u"31");
  EXPECT_FALSE(model.GetItemText(-1, 0, text));
  EXPECT_FALSE(model.GetItemText(StatsListModelBase::kLastRow + 1, 0, text));
  // A count that promises rows its page does not bring reads that page
  // once, not at every redraw.
  EXPECT_FALSE(model.GetItemText(100, 0, text));
  ASSERT_EQ(reader->reads.size(), 3u);
  // The answer holds places 82 to 85, which are rows 81 to 84, so row 100 is still absent. The
  // model must remember that this page was read already, or each redraw would send another request
  // for as long as the page is open.
  reader->Answer(Board(82, 4, 1500000));
  for (int redraw = 0; redraw < 3; ++redraw) EXPECT_FALSE(model.GetItemText(100, 0, text));
  EXPECT_EQ(reader->reads.size(), 3u);
  model.ClearResults();
  model.GetItemText(0, 0, text);
  // Clearing leaves no rows, so asking for row 0 starts no read. Without this, a board just
  // cleared would begin to load again by being drawn.
  EXPECT_EQ(reader->reads.size(), 3u) << "nothing to show: no rows";
}

// ---------------------------------------------------------------- results

SNetStanding Standing(uint64_t id, int laps, float total, float best, bool retired = false, bool left = false) {
  SNetStanding s;
  s.m_uPlayerId = id;
  s.m_oResult.m_iLaps = laps;
  s.m_oResult.m_fRaceTime = total;
  s.m_oResult.m_fBestLap = best;
  // This flag is what the results table shows as DNF, while m_bLeft marks a rider who quit the
  // session. The two are separate, and the table has a different text for each.
  s.m_oResult.m_bResult0 = retired;
  s.m_oResult.m_bLeft = left;
  return s;
}

TEST_F(OnlinePages, RaceResultsShowPlacesGapsAndWhoLeft) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  const uint64_t hostId = host->Session()->GetLocalPlayerId();
  const uint64_t guestId = guest->Session()->GetLocalPlayerId();
  ZTK_RaceResultsModel results(host->manager.get());
  results.SetStandings({Standing(hostId, 3, 95.5f, 31.25f), Standing(guestId, 3, 97.0f, 3600.0f),
                        Standing(0x7777, 1, 0.0f, 40.0f), Standing(0x8888, 2, 0.0f, 33.0f, true),
                        Standing(0x9999, 2, 0.0f, 32.0f, false, true)});
  ASSERT_EQ(results.GetLast(), 4);
  EXPECT_EQ(results.GetItemStyle(0), ZTK_ListModel::kHighlightStyle);
  EXPECT_EQ(results.GetItemStyle(1), ZTK_ListModel::kNormalStyle);

  CKD_ZTextEntry text;
  // A standing carries no name, only the player's id, so the model looks the name up in the
  // session. An id the session does not know gets the text for a player who has left.
  ASSERT_TRUE(results.GetItemText(1, ZTK_RaceResultsModel::kName, text));
  EXPECT_EQ(std::u16string(text.GetText()), u"Guest");
  ASSERT_TRUE(results.GetItemText(2, ZTK_RaceResultsModel::kName, text));
  EXPECT_EQ(text.GetKey(), KeyOf("OL_PLAYERNAME_LEFT")) << "not in the session";
  // The laps column explains why a row has no time. Riders on the leader's lap show nothing there.
  // The third row has 1 lap against the leader's 3 and reads two laps down. A retired rider and
  // one who left have texts of their own.
  struct LapsCase {
    int row;
    const char* key;  // null: nothing shown
  } laps[] = {{0, nullptr}, {1, nullptr}, {2, "OL_LAPS_REMAINING"}, {3, "DNF"}, {4, "OL_OVERPRINT"}};
  for (const LapsCase& c : laps) {
    const bool shown = results.GetItemText(c.row, ZTK_RaceResultsModel::kLaps, text);
    EXPECT_EQ(shown, c.key != nullptr) << c.row;
    if (c.key && std::string(c.key) != "OL_LAPS_REMAINING") {
      EXPECT_EQ(text.GetKey(), KeyOf(c.key)) << c.row;
    }
  }
  ASSERT_TRUE(results.GetItemText(2, ZTK_RaceResultsModel::kLaps, text));
  ASSERT_NE(text.GetText(), nullptr);
  const std::u16string down(text.GetText());
  ASSERT_FALSE(down.empty());
  EXPECT_EQ(down.back(), u'2') << "two laps down, and nothing after the number";

  // The first row shows the winner's total, 95.5 s, which is 1:35.5 and gives 35 in the seconds
  // field. Rows on the same lap show the gap, 97.0 - 95.5 = 1.5. A best lap of 3600 s stands for
  // no lap and reads as empty.
  struct TimeCase {
    int row, column;
    bool empty;
    int seconds;
  } times[] = {
      {0, ZTK_RaceResultsModel::kTotalOrGap, false, 35},  // 1:35.5
      {1, ZTK_RaceResultsModel::kTotalOrGap, false, 1},   // +1.5
      {1, ZTK_RaceResultsModel::kBestLap, true, 0},       // 3600 s: none
      {2, ZTK_RaceResultsModel::kTotalOrGap, true, 0},    // laps down
      {3, ZTK_RaceResultsModel::kTotalOrGap, true, 0},    // retired
      {4, ZTK_RaceResultsModel::kBestLap, true, 0},       // left
      {0, ZTK_RaceResultsModel::kBestLap, false, 31},
  };
  for (const TimeCase& c : times) {
    ZTK_TimeModel* t = results.GetItemTime(c.row, c.column);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->IsEmptyTime(), c.empty) << c.row << "/" << c.column;
    if (!c.empty) {
      EXPECT_EQ(t->GetSeconds(), c.seconds) << c.row << "/" << c.column;
    }
  }
  // Row 5 is one past the five standings. The time answers null there, while a valid row without a
  // time gives a model marked empty, so callers must tell the two apart.
  EXPECT_EQ(results.GetItemTime(5, 0), nullptr);
  EXPECT_FALSE(results.GetItemText(5, ZTK_RaceResultsModel::kName, text));
  EXPECT_FALSE(results.GetItemText(-1, ZTK_RaceResultsModel::kPlace, text));

  // More standings than rows are cut to the table's twelve.
  std::vector<SNetStanding> many(20, Standing(0x1234, 1, 60.0f, 60.0f));
  results.SetStandings(many);
  EXPECT_EQ(results.GetLast(), ZTK_RaceResultsModel::kMaxRows - 1);
}

TEST_F(OnlinePages, ResultsAskBeforeTheEndAndLeaveByThemselvesAfter) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<ZVOLEndRace> page(movie, host->manager.get());
  ASSERT_TRUE(page.InitWindow(0));
  EXPECT_FALSE(page.IsFinal());
  EXPECT_EQ(page.Confirm().Label().GetKey(), KeyOf("LEAVE_RACE"));
  // Before the results are final the confirm button asks first, because the race is still running
  // for others. Once final it leaves straight away, and a timer does the same if nobody presses.
  Press(page, "PCBTN_CONFIRM");
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"CONFIRM_LEAVE"});

  page.MakeFinal();
  EXPECT_EQ(page.Confirm().Label().GetKey(), KeyOf("PROCEED"));
  EXPECT_TRUE(page.LeaveTimer().IsRunning());
  // The timer is stepped directly to one second before its end, where nothing may happen, and then
  // past it. After the page has left on its own, a late press on confirm must not raise the
  // transition a second time.
  page.LeaveTimer().Update(ZVOLBaseEndSessionResults::kLeaveSeconds - 1.0f);
  EXPECT_TRUE(Raised(movie).empty());
  page.LeaveTimer().Update(2.0f);
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"OL_END_RACE"});
  Press(page, "PCBTN_CONFIRM");
  EXPECT_TRUE(Raised(movie).empty()) << "left once";
  page.CloseWindow();

  // A second page covers the other order: confirm is pressed before the timer runs out. The first
  // page could not show this, as it had already left.
  Held<ZVOLEndRace> again(movie, host->manager.get());
  ASSERT_TRUE(again.InitWindow(0));
  again.MakeFinal();
  Press(again, "PCBTN_CONFIRM");
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"OL_END_RACE"});
  again.CloseWindow();
}

// The qualifying tables: the championship's round and the quick race's
// live ranking, over the same entries.
class QualifyingTables : public OnlinePages {
 protected:
  // lap is the best lap in seconds, with 3600 standing for none. The entry points at the player
  // and does not copy it, so players must outlive the tables built over the entries.
  static CDB_OLRankingItem Entry(CDB_OLPlayer& player, float lap, bool left = false) {
    CDB_OLRankingItem e;
    e.m_pPlayerResult = &player;
    e.m_fBestLap = lap;
    e.m_uLeft = left ? 1 : 0;
    return e;
  }
  static void Name(CDB_OLPlayer& p, const char16_t* name, uint64_t id, bool local = false) {
    std::u16string(name).copy(p.m_acName, CDB_OLPlayer::kNameChars - 1);
    // The player keeps its 64-bit id as two words, low word first. The session is searched by the
    // full id, so a wrong split would make a present player look as if it had left.
    p.m_auIds[0] = static_cast<uint32_t>(id);
    p.m_auIds[1] = static_cast<uint32_t>(id >> 32);
    p.m_bLocal = local;
  }
  void SetUpEntries() {
    ASSERT_NO_FATAL_FAILURE(MeetInLobby());
    // The first two entries use the real ids of the peers, so the session knows them. The other
    // two ids belong to nobody in the session.
    Name(players[0], u"Host", host->Session()->GetLocalPlayerId(), true);
    Name(players[1], u"Guest", guest->Session()->GetLocalPlayerId());
    Name(players[2], u"Gone", 0x7777);
    Name(players[3], u"Slow", 0x8888);
    entries[0] = Entry(players[0], 81.25f);
    entries[1] = Entry(players[1], 82.5f);
    entries[2] = Entry(players[2], 80.0f, true);  // left: no times
    entries[3] = Entry(players[3], 3600.0f);      // no lap that counts
  }
  CDB_OLPlayer players[4];
  CDB_OLRankingItem entries[4];
};

TEST_F(QualifyingTables, RowsShowLapsGapsAndWhoIsGone) {
  ASSERT_NO_FATAL_FAILURE(SetUpEntries());
  CDB_OLChampionship* champ = m_db->m_poOLChampionship;
  champ->SetRaceCount(2, true);
  champ->m_iRaceIndex = 0;
  // The championship's table reads the qualifying results of the current round, so the round index
  // is set to 0 and the entries are stored for round 0. The quick race's table reads its own
  // array, filled directly below. Both are then put through the same checks.
  champ->AddResults(0, CDB_OLChampionship::kSessionQualifying, entries, 4);
  CDB_OLQuickRace* race = m_db->m_poRaceMng->m_poOLQuickRace;
  for (int i = 0; i < 4; ++i) race->m_aoResults[i] = entries[i];
  race->m_iResultCount = 4;

  ZTK_QualifyCHResultsModel champRows(host->manager.get());
  ZTK_QualifyQRResultsModel quickRows(host->manager.get());
  using M = ZTK_QualifyResultsModelBase;
  for (M* model : {static_cast<M*>(&champRows), static_cast<M*>(&quickRows)}) {
    ASSERT_EQ(model->GetLast(), 3);
    CKD_ZTextEntry text;
    ASSERT_TRUE(model->GetItemText(1, M::kName, text));
    EXPECT_EQ(std::u16string(text.GetText()), u"Guest");
    ASSERT_TRUE(model->GetItemText(3, M::kPlace, text));
    EXPECT_EQ(std::u16string(text.GetText()), u"4");
    struct TimeCase {
      int row, column;
      bool empty;
      int seconds;
    } times[] = {
        {0, M::kLapTime, false, 21},  // 1:21.25
        {0, M::kGap, true, 0},        // the first row has no gap
        {1, M::kGap, false, 1},       // +1.25
        {2, M::kLapTime, true, 0},    // left
        {2, M::kGap, true, 0},
        {3, M::kLapTime, true, 0},    // 3600 s: none
        {3, M::kGap, true, 0},
    };
    for (const TimeCase& c : times) {
      ZTK_TimeModel* t = model->GetItemTime(c.row, c.column);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->IsEmptyTime(), c.empty) << c.row << "/" << c.column;
      if (!c.empty) {
        EXPECT_EQ(t->GetSeconds(), c.seconds) << c.row << "/" << c.column;
      }
    }
    // Rows past the entries answer nothing.
    EXPECT_FALSE(model->GetItemText(4, M::kName, text));
    EXPECT_FALSE(model->GetItemText(-1, M::kPlace, text));
    EXPECT_EQ(model->GetItemTime(4, M::kLapTime), nullptr);
    EXPECT_EQ(model->GetItemTime(0, 2), nullptr);
  }
  // The championship's table names only players the session still knows.
  CKD_ZTextEntry text;
  ASSERT_TRUE(champRows.GetItemText(2, M::kName, text));
  EXPECT_EQ(text.GetKey(), KeyOf("OL_PLAYERNAME_LEFT"));
  ASSERT_TRUE(quickRows.GetItemText(2, M::kName, text));
  // Here the two tables differ. The quick race's table takes the name stored in the entry, so a
  // rider who has gone keeps it.
  EXPECT_EQ(std::u16string(text.GetText()), u"Gone");
  EXPECT_EQ(quickRows.GetItemStyle(0), ZTK_ListModel::kHighlightStyle) << "the local rider";
  EXPECT_EQ(quickRows.GetItemStyle(1), ZTK_ListModel::kNormalStyle);
  // A count larger than the table (a damaged record) is cut to its rows.
  race->m_iResultCount = 1000;
  // The count comes from the record and is not trusted: 1000 is cut to the size of the table. A
  // count of 0 gives a last row of -1, which means no rows.
  EXPECT_EQ(quickRows.GetLast(), ZTK_QualifyResultsModelBase::kMaxRows - 1);
  race->m_iResultCount = 0;
  EXPECT_EQ(quickRows.GetLast(), -1);
}

TEST_F(QualifyingTables, TheQualifyingPageAlwaysLeavesWhenFinal) {
  ASSERT_NO_FATAL_FAILURE(SetUpEntries());
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  Held<ZVOLEndQualify> page(movie, host->manager.get());
  ASSERT_TRUE(page.InitWindow(0));
  Press(page, "PCBTN_CONFIRM");
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"CONFIRM_LEAVE"});
  page.MakeFinal();
  Press(page, "PCBTN_CONFIRM");
  EXPECT_EQ(Raised(movie), std::vector<std::string>{"OL_END_RACE"});
  page.CloseWindow();
}

TEST_F(QualifyingTables, ThePitPageShowsTheLiveRankingOnlyInTheQualifyingSession) {
  ASSERT_NO_FATAL_FAILURE(SetUpEntries());
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  CDB_OLChampionship* champ = m_db->m_poOLChampionship;
  struct Case {
    int32_t session;
    bool live;
  } cases[] = {{CDB_OLChampionship::kSessionQualifying, true}, {CDB_OLChampionship::kSessionRace, false}};
  for (const Case& c : cases) {
    // The page picks its model when it is built, so the session kind is set before each page.
    // During qualifying it shows the quick race's live ranking, in the race session the results
    // stored for the round.
    champ->m_iSessionKind = c.session;
    Held<CKD_ZVOLQualifyPitView> page(movie, host->manager.get());
    EXPECT_EQ(dynamic_cast<ZTK_QualifyQRResultsModel*>(&page.Model()) != nullptr, c.live) << c.session;
    EXPECT_EQ(page.Table().GetModel(), &page.Model());
    // OK presses the confirm button and is taken.
    SInputMessage ok{};
    ok.action = CKD_ZInputMng::kOk;
    // For a page, false means that the key has been taken. The round window above uses the
    // opposite sense and returns true for a key it handled, so the two must not be mixed up when
    // one forwards to the other.
    EXPECT_FALSE(page.OnInput(&ok));
  }
}

// ---------------------------------------------------------------- the factory

TEST_F(OnlinePages, FactoryMakesTheOnlinePagesThroughTheMenusFactory) {
  // The expected class is compared by its exact type name, so a derived page would not pass for
  // its base. An empty name means that the factory makes nothing. The capital-letter path shows
  // that movie names are matched without regard to case. Several movies share a class, such as
  // both team and plain results.
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"Menu\\mp_gamemode_sel.mwf", typeid(CKD_ZVOLGameModeSelection).name()},
      {"MENU\\MP_WROOM_STD.MWF", typeid(CKD_ZVOLLobbyStd).name()},
      {"Menu\\mp_teamchamp_lobby.mwf", typeid(CKD_ZVOLLobbyBase).name()},
      {"Menu\\mp_lobby_room_list.mwf", typeid(CKD_ZVOLSearchResult).name()},
      {"Menu\\race_result_mp_qr.mwf", typeid(ZVOLEndRace).name()},
      {"Menu\\mp_option.mwf", typeid(CKD_ZVOLRaceOptions).name()},
      {"Menu\\race_result_mp_qual.mwf", typeid(ZVOLEndQualify).name()},
      {"Menu\\race_result_mp_team.mwf", typeid(ZVOLEndQualify).name()},
      {"Menu\\race_result_mp_team_qr.mwf", typeid(ZVOLEndRace).name()},
      {"Menu\\mp_stats_session_result.mwf", typeid(CKD_ZVOLQualifyPitView).name()},
      {"Menu\\mp_stats_session_team_result.mwf", typeid(CKD_ZVOLQualifyPitView).name()},
      {"Menu\\mp_load_search.mwf", ""},
      {"Menu\\mp_free_creates.mwf", ""},
      {"Menu\\mp_quick_lobby_info.mwf", ""},
      {"Menu\\no_such_page.mwf", ""},
  };
  // The online factory is registered in a global hook that the menus' own factory asks. It is
  // taken out again at the end, and the same movie name then gives null, which shows that the
  // online pages come through the hook alone.
  SetOnlineViewFactory(&OnlineViews::CreateOnlineView);
  CKD_ZFlashFile* movie = LoadPage();
  ASSERT_NE(movie, nullptr);
  for (const Case& c : cases) {
    CKD_ZView* view = ZMainCallback(movie, c.name);
    EXPECT_EQ(std::string(view ? typeid(*view).name() : ""), c.type) << c.name;
    // These views come from the factory and have no movie to release them, so the test does it.
    // They are not the Held kind, so Release has its real effect.
    if (view) view->Release();
  }
  SetOnlineViewFactory(nullptr);
  EXPECT_EQ(ZMainCallback(movie, "Menu\\mp_gamemode_sel.mwf"), nullptr);
  CKD_ZView* action = OnlineViews::MakeActionSel(movie, "Menu\\ol_menu.mwf");
  ASSERT_NE(action, nullptr);
  EXPECT_NE(dynamic_cast<CKD_ZVOLActionSel*>(action), nullptr);
  action->Release();
  // One movie serves both the create and the search page, so its name cannot decide which is
  // meant. The factory declines that name in the table above, and the caller picks the maker.
  CKD_ZView* create = OnlineViews::MakeCreateMatchParams(movie, "Menu\\mp_free_creates.mwf");
  CKD_ZView* search = OnlineViews::MakeSearchMatchParams(movie, "Menu\\mp_free_creates.mwf");
  EXPECT_NE(dynamic_cast<CKD_ZVOLCreateMatchParams*>(create), nullptr);
  EXPECT_NE(dynamic_cast<CKD_ZVOLSearchMatchParams*>(search), nullptr);
  if (create) create->Release();
  if (search) search->Release();
  // Without a session of its own to host, the customise page is the client's.
  CKD_ZView* customise = OnlineViews::MakeCustomize(movie, "Menu\\ol_menu.mwf");
  EXPECT_NE(dynamic_cast<CKD_ZVOLClientCustomize*>(customise), nullptr);
  if (customise) customise->Release();
}

// ---------------------------------------------------------------- the game's own pages

// The online pages as the game ships them (bin/Menu), each opened through
// the factory the game flow uses for it, with the widgets the screen binds
// found in the movie.
// A page's two display trees, the update side's and the render
// side's, each named for a trace: what a player sees is drawn from the
// second, what the page writes goes to the first.
std::vector<std::pair<CKD_ZPlacedObj*, const char*>> Sides(CKD_ZFlashFile* page) {
  // Both roots belong to the movie and are valid only while it is loaded. The update root holds
  // what pages write, and the render root follows once the two sides have been synchronised.
  CKD_ZDisplayList* list = page->GetDisplayList();
  return {{list->GetUpdateRoot(), "the update side"}, {list->GetRenderRoot(), "the render side"}};
}

// Unlike OnlinePages, this fixture loads the game's real movies, lets the player own the views,
// and needs only one peer for most tests. Frames must be run by hand: a view's changes appear in
// the display trees only after Frame.
class OnlineGamePages : public plyxtest::PlyxFixture {
 protected:
  static void Press(CKD_ZView& view, const char* name) {
    SKD_ZTransition t;
    t.Set(name, 40, nullptr);
    t.inUse = true;
    view.OnTransition(&t);
  }
  void SetUp() override {
    // ORV_TEST_BIN names the game's bin folder when set. Otherwise it is looked for next to the
    // folder of the test program: for /a/b/c/prog that is /a/b/bin. The check below stops the test
    // early when the movies are not there.
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    ASSERT_TRUE(std::filesystem::exists(dir / "Menu" / "ol_menu.mwf")) << dir;
    m_oldCwd = std::filesystem::current_path();
    // The movies are named relative to this folder, so the change must come before anything is
    // loaded. The old folder is kept and put back at the very end of TearDown.
    std::filesystem::current_path(dir);
    PlyxFixture::SetUp();
    NET::UGNetAddress::OverrideLocalAddress(0x7F000001u);
    ONLINE::SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    m_db->SetGameMode(DB::ONLINE_QUICKRACE);
    m_peer.reset(new OnlinePeer(m_service, 0x3333, "Rider"));
    m_peer->manager->SetMenuPlayer(&Player());
    SetOnlineViewFactory(&OnlineViews::CreateOnlineView);
  }
  void TearDown() override {
    SetOnlineViewFactory(nullptr);
    // The peer goes while the player still exists, as its manager has movies of its own loaded in
    // it. The player is checked for null because TearDown also runs when SetUp stopped early.
    m_peer.reset();
    if (m_player) {
      m_player->UnloadAll();
      Frame();
    }
    CDB_QRBDatabase::Destroy();
    ONLINE::SetOnlineTrackNames({});
    NET::UGNetAddress::OverrideLocalAddress(0);
    PlyxFixture::TearDown();
    std::filesystem::current_path(m_oldCwd);
  }
  // One full step of a thirtieth of a second: the update side moves, then the two sides are
  // synchronised, so the render tree shows the result too. Without the synchronisation only the
  // update tree would be current.
  void Frame() {
    Player().Frame(1.0f / 30.0f);
    Player().PostFrame();
    Sync();
  }
  // A public quick race of four places.
  static ONLINE::MatchData QuickRace() {
    ONLINE::MatchData m;
    m.m_uMatchType = 1;
    m.m_iPublicSlots = 4;
    m.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
    return m;
  }
  // The peer signs in, makes the match and waits in its lobby.
  void EnterLobby(const ONLINE::MatchData& match) {
    ASSERT_TRUE(m_peer->manager->LoginMatchMaker());
    m_peer->manager->CreateMatch(match);
    ASSERT_TRUE(RunPeersUntil({m_peer.get()},
                              [&] { return m_peer->Session() && m_peer->MM().GetState() == NET::MM_STATE_LOBBY; }));
  }
  // Opens the page movie, lets it settle for three frames, hands each of
  // its display trees to check, then closes it.
  template <typename Check>
  void CheckBothSides(const char* movie, ZViewFactory factory, Check check) {
    const int id = Player().Load(movie, 0, factory, 0, 0);
    ASSERT_NE(id, 0);
    // A check that fails with ASSERT returns only from the lambda, so callers wrap the whole call
    // in ASSERT_NO_FATAL_FAILURE. The movie is unloaded whichever way the check ends.
    for (int f = 0; f < 3; ++f) Frame();
    for (const auto& [root, side] : Sides(Player().GetFlashFile(id))) {
      SCOPED_TRACE(side);
      check(root);
    }
    Player().UnloadAll();
    Frame();
  }
  std::filesystem::path m_oldCwd;
  CDB_QRBDatabase* m_db = nullptr;
  NET::test::FakeService m_service;
  std::unique_ptr<OnlinePeer> m_peer;
};

// The game's factory with the test's manager: the pages' own makers use
// the game's one instance, which the test has none of.
ONLINE::OnlineManagerBase* g_pagesManager = nullptr;
// A view factory is a plain function and cannot carry a manager with it, so the manager travels in
// g_pagesManager. Each test sets it before the first Load and clears it at the end.
template <class T>
CKD_ZView* MakeWithPeer(CKD_ZFlashFile* movie, const char*) {
  // Allocated from the game's memory because the player releases the view along with its movie.
  // The Held pages differ: those belong to the test.
  return ORV::GMemNew<T>(ORV::gmem, __FILE__, __LINE__, __func__, movie, g_pagesManager);
}

TEST_F(OnlineGamePages, EachPageBindsWhatItsScreenNeeds) {
  g_pagesManager = m_peer->manager.get();
  struct Case {
    const char* movie;
    ZViewFactory factory;
    const char* type;
  } cases[] = {
      {"Menu\\mp_gamemode_sel.mwf", &MakeWithPeer<CKD_ZVOLGameModeSelection>,
       typeid(CKD_ZVOLGameModeSelection).name()},
      {"Menu\\ol_menu.mwf", &MakeWithPeer<CKD_ZVOLActionSel>, typeid(CKD_ZVOLActionSel).name()},
      {"Menu\\mp_free_creates.mwf", &MakeWithPeer<CKD_ZVOLCreateMatchParams>,
       typeid(CKD_ZVOLCreateMatchParams).name()},
      {"Menu\\mp_free_creates.mwf", &MakeWithPeer<CKD_ZVOLSearchMatchParams>,
       typeid(CKD_ZVOLSearchMatchParams).name()},
      {"Menu\\mp_wroom_std.mwf", &MakeWithPeer<CKD_ZVOLLobbyStd>, typeid(CKD_ZVOLLobbyStd).name()},
      {"Menu\\mp_teamchamp_lobby.mwf", &MakeWithPeer<CKD_ZVOLLobbyBase>, typeid(CKD_ZVOLLobbyBase).name()},
      {"Menu\\mp_lobby_room_list.mwf", &MakeWithPeer<CKD_ZVOLSearchResult>, typeid(CKD_ZVOLSearchResult).name()},
      {"Menu\\mp_champ_track_sel.mwf", &MakeWithPeer<CKD_ZVOLChampTrackSelection>,
       typeid(CKD_ZVOLChampTrackSelection).name()},
      {"Menu\\mp_stats_champ_result.mwf", &MakeWithPeer<ZVOLChampResults>, typeid(ZVOLChampResults).name()},
      {"Menu\\ol_menu.mwf", &MakeWithPeer<CKD_ZVOLClientCustomize>, typeid(CKD_ZVOLClientCustomize).name()},
      {"Menu\\ol_menu.mwf", &MakeWithPeer<CKD_ZVOLHostCustomize>, typeid(CKD_ZVOLHostCustomize).name()},
      {"Menu\\mp_option.mwf", &MakeWithPeer<CKD_ZVOLRaceOptions>, typeid(CKD_ZVOLRaceOptions).name()},
  };
  for (const Case& c : cases) {
    const int id = Player().Load(c.movie, 0, c.factory, 0, 0);
    ASSERT_NE(id, 0) << c.movie;
    CKD_ZFlashFile* movie = Player().GetFlashFile(id);
    // The widgets are bound to the movie's objects as the first frames run. Checking for placed
    // objects straight after Load would be too early.
    Frame();
    Frame();
    CKD_ZView* view = movie->GetView();
    ASSERT_NE(view, nullptr) << c.movie;
    EXPECT_EQ(std::string(typeid(*view).name()), c.type) << c.movie;
    EXPECT_NE(static_cast<CVOS_ZView*>(view)->PcButton(CVOS_ZView::kBack).GetPlacedObj(), nullptr) << c.movie;
    // The game flow leaves every one of these pages by its back button,
    // which the back key presses: it answers.
    CKD_ZNavigationMng* navigation = movie->GetNavigation();
    ASSERT_NE(navigation, nullptr) << c.movie;
    // The navigation objects form a linked list in the current buffer. The name is compared
    // without case, since the movies do not agree on capitals. A button can be placed and visible
    // but still not offered, so both availability and the enabled state are checked.
    CKD_ZNavigationObj* back = navigation->GetFirst(navigation->CurrentBuffer());
    while (back && !ZEqualNoCase(back->GetName(), "PCBTN_BACK")) back = back->m_poListNext;
    ASSERT_NE(back, nullptr) << c.movie;
    EXPECT_TRUE(back->IsAvailable() && back->IsEnabled()) << c.movie;
    // The blocks from here on each apply to the pages of one class and are skipped for the others.
    // A page can enter through a base class: the create and search pages both reach the block for
    // match parameters.
    if (auto* action = dynamic_cast<CKD_ZVOLActionSel*>(view)) {
      for (int b = 0; b < CKD_ZVOLActionSel::kButtons; ++b)
        EXPECT_NE(action->Button(b).GetPlacedObj(), nullptr) << b;
      EXPECT_NE(action->PageTitle().GetPlacedObj(), nullptr);
    }
    if (auto* params = dynamic_cast<CKD_ZVOLMatchParamsPage*>(view)) {
      EXPECT_NE(params->UpArrow().GetPlacedObj(), nullptr);
      EXPECT_NE(params->DownArrow().GetPlacedObj(), nullptr);
      // Rows 1 and 6 are the first and last in view. Row 0 holds the option already scrolled past.
      EXPECT_NE(params->RowSwitch(1).LeftArrow().GetPlacedObj(), nullptr);
      EXPECT_NE(params->RowSwitch(6).RightArrow().GetPlacedObj(), nullptr);
    }
    if (auto* lobby = dynamic_cast<CKD_ZVOLLobbyBase*>(view)) {
      EXPECT_NE(lobby->Table().GetPlacedObj(), nullptr);
      EXPECT_NE(lobby->RemainingTime().GetPlacedObj(), nullptr);
      EXPECT_NE(lobby->SettingText(3).GetPlacedObj(), nullptr);
      EXPECT_NE(lobby->ChampSettingText(3).GetPlacedObj(), nullptr);
      EXPECT_NE(lobby->ChampSettingText(3).GetPlacedObj(), lobby->SettingText(3).GetPlacedObj())
          << "each box shows its own texts";
      // The cast above also accepts the standard lobby. Comparing the exact type limits these
      // checks to the team lobby, whose movie has the team selector and the warning.
      if (typeid(*lobby) == typeid(CKD_ZVOLLobbyBase)) {
        EXPECT_NE(lobby->TeamButton().StateButton(0).GetPlacedObj(), nullptr);
        EXPECT_NE(lobby->TeamSelector().LeftArrow().GetPlacedObj(), nullptr);
        EXPECT_NE(lobby->TeamSelector().RightArrow().GetPlacedObj(), nullptr);
        EXPECT_NE(lobby->WarningMovie().GetPlacedObj(), nullptr);
      }
      // Extra 3 shows the match's information over the lobby; its back
      // hides it. Its button (and key) answers as the back button does: shown
      // but never offered, a player's "Match" did nothing.
      CKD_ZNavigationObj* extra3 = navigation->GetFirst(navigation->CurrentBuffer());
      while (extra3 && !ZEqualNoCase(extra3->GetName(), "PCBTN_EXTRA3")) extra3 = extra3->m_poListNext;
      ASSERT_NE(extra3, nullptr) << c.movie;
      EXPECT_TRUE(extra3->IsAvailable() && extra3->IsEnabled()) << c.movie;
      CKD_ZVOLLobbyInfo* panel = lobby->GetInfoPanel();
      ASSERT_NE(panel, nullptr);
      EXPECT_FALSE(panel->IsShown());
      // The panel is a view of its own over the lobby. It is opened by a press on the lobby but
      // closed by a press on the panel, so the back button must reach the panel and not make the
      // lobby leave.
      Press(*lobby, "PCBTN_extra3");
      EXPECT_TRUE(panel->IsShown());
      Press(*panel, "PCBTN_back");
      EXPECT_FALSE(panel->IsShown());
    }
    if (auto* tracks = dynamic_cast<CKD_ZVOLChampTrackSelection*>(view)) {
      for (int i = 0; i < CKD_ZVOLChampTrackSelection::kSlots; ++i)
        EXPECT_NE(tracks->Slot(i).GetPlacedObj(), nullptr) << i;
      for (int j = 0; j < CKD_ZVOLChampTrackSelection::kListEntries; ++j)
        EXPECT_NE(tracks->ListEntry(j).GetPlacedObj(), nullptr) << j;
      EXPECT_NE(tracks->SlotText().GetPlacedObj(), nullptr);
      // (Without tracks every slot is hidden, its texts unplaced.)
      EXPECT_NE(tracks->ListEntry(0).Label().GetPlacedObj(), nullptr);
    }
    if (auto* customise = dynamic_cast<CKD_ZVOLCustomizeBase*>(view)) {
      EXPECT_NE(customise->RemainingTime().Minutes().GetPlacedObj(), nullptr);
      EXPECT_NE(customise->Title().GetPlacedObj(), nullptr);
      for (int tab : {CKD_ZVOLCustomizeBase::kTeamTab, CKD_ZVOLCustomizeBase::kRiderTab,
                      CKD_ZVOLCustomizeBase::kSetupsTab})
        EXPECT_NE(customise->TabButton(tab).GetPlacedObj(), nullptr) << tab;
    }
    if (auto* options = dynamic_cast<CKD_ZVOLRaceOptions*>(view)) {
      EXPECT_NE(options->RemainingTime().Seconds().GetPlacedObj(), nullptr);
      for (int row = 0; row < CKD_ZVOLRaceOptions::kRows; ++row) {
        EXPECT_NE(options->Row(row).GetPlacedObj(), nullptr) << row;
        EXPECT_NE(options->Switch(row).LeftArrow().GetPlacedObj(), nullptr) << row;
        EXPECT_NE(options->Switch(row).RightArrow().GetPlacedObj(), nullptr) << row;
      }
    }
    if (auto* standings = dynamic_cast<ZVOLChampResults*>(view)) {
      EXPECT_NE(standings->Table().GetPlacedObj(), nullptr);
      EXPECT_NE(standings->Rounds().Left().GetPlacedObj(), nullptr);
      EXPECT_NE(standings->Rounds().Right().GetPlacedObj(), nullptr);
      EXPECT_NE(standings->Rounds().Header(2).GetPlacedObj(), nullptr);
    }
    if (auto* results = dynamic_cast<CKD_ZVOLSearchResult*>(view)) {
      // Its information panel is the game's own page, hidden until asked.
      CKD_ZVOLLobbyInfo* panel = results->GetInfoPanel();
      ASSERT_NE(panel, nullptr);
      EXPECT_FALSE(panel->IsShown());
      EXPECT_NE(panel->SettingText(ZTK_RoomInfoModel::kPlayers).GetPlacedObj(), nullptr);
      results->ShowInfoPanel(true);
      EXPECT_TRUE(panel->IsShown());
      Press(*panel, "PCBTN_back");
      EXPECT_FALSE(panel->IsShown());
    }
    Player().Unload(id);
    Frame();
    Frame();
  }
  // The pages over a race (no back button): each loaded with its screen,
  // which binds its confirm button and table, then checked further.
  auto overRace = [&](const char* name, ZViewFactory factory, auto check) {
    SCOPED_TRACE(name);
    const int id = Player().Load(name, 0, factory, 0, 0);
    ASSERT_NE(id, 0);
    Frame();
    Frame();
    // The page class is taken from the return type of check, which is why each lambda returns its
    // argument. The call inside decltype is never carried out. A page of another class makes the
    // cast null and stops the check.
    auto* page = dynamic_cast<std::remove_pointer_t<decltype(check(nullptr))>*>(Player().GetFlashFile(id)->GetView());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->Confirm().GetPlacedObj(), nullptr);
    EXPECT_NE(page->Table().GetPlacedObj(), nullptr);
    check(page);
    Player().Unload(id);
    Frame();
  };
  overRace("Menu\\race_result_mp_qr.mwf", &MakeWithPeer<ZVOLEndRace>, [](ZVOLEndRace* p) { return p; });
  overRace("Menu\\race_result_mp_team_qr.mwf", &MakeWithPeer<ZVOLEndRace>, [](ZVOLEndRace* p) { return p; });
  overRace("Menu\\mp_stats_session_result.mwf", &MakeWithPeer<CKD_ZVOLQualifyPitView>,
           [](CKD_ZVOLQualifyPitView* p) {
             if (p) {
               EXPECT_NE(p->RemainingTime().GetPlacedObj(), nullptr);
             }
             return p;
           });
  for (const char* qualifying : {"Menu\\race_result_mp_qual.mwf", "Menu\\race_result_mp_team.mwf"})
    overRace(qualifying, &MakeWithPeer<ZVOLEndQualify>, [](ZVOLEndQualify* p) { return p; });
  for (const char* standings : {"Menu\\mp_stats_champ_result.mwf", "Menu\\mp_stats_champ_team_result.mwf"})
    overRace(standings, &MakeWithPeer<ZVOLChampResultAfterRace>, [](ZVOLChampResultAfterRace* p) {
      if (p) {
        EXPECT_NE(p->Rounds().Right().GetPlacedObj(), nullptr);
        EXPECT_NE(p->Rounds().Header(0).GetPlacedObj(), nullptr);
      }
      return p;
    });
  // The race overprint the game names loads and is held.
  m_peer->manager->SetOverprintMovie("Menu\\onlineoverprint.mwf");
  ASSERT_TRUE(m_peer->manager->LoadOverprint());
  ASSERT_NE(m_peer->manager->GetOverprint(), nullptr);
  Frame();
  Frame();
  EXPECT_NE(m_peer->manager->GetOverprint()->Queue(OLOverprint::kRace).PlayerText().GetPlacedObj(), nullptr);
  // The wait overlay is the game's own page too.
  CKD_OLBaseViewHelper* helper = m_peer->manager->GetViewHelper();
  ASSERT_NE(helper->GetWaitMovie(), nullptr);
  EXPECT_NE(helper->GetWaitView()->PcButton(CVOS_ZView::kBack).GetPlacedObj(), nullptr);
  // Cleared before TearDown destroys the manager, so no factory can be left with a pointer to it.
  g_pagesManager = nullptr;
}

// The screen rectangles of the shapes and text boxes an object and
// everything under it show, as they stand now; hidden objects and what they
// hold show nothing.
struct ShownBox {
  // The edges are kept ordered, with x0, y0 the smaller ones. Meets uses strict comparisons, so
  // boxes that only touch do not meet: one ending at 10 and one starting at 10 are apart.
  float x0, y0, x1, y1;
  bool Meets(const ShownBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
// (evenHidden: where they stand, shown or not.)
void ShownBoxes(CKD_ZPlacedObj* o, bool siblings, std::vector<ShownBox>* out, bool evenHidden = false) {
  // With siblings false only the given object and what it holds are measured, with siblings true
  // also those after it. A null object adds nothing, so a name that was not found gives an empty
  // list. A hidden object cuts off its whole subtree unless evenHidden is set.
  for (; o; o = siblings ? o->GetNextSibling() : nullptr) {
    if (!o->IsVisible() && !evenHidden) continue;
    CKD_ZCharacter* c = o->GetCharacter();
    float b[4] = {0, 0, 0, 0};
    bool drawn = false;
    if (c && c->GetType() == kCharShape) {
      std::copy_n(static_cast<CKD_ZShape*>(c)->GetBounds(), 4, b);
      drawn = true;
    } else if (c && c->GetType() == kCharEditText) {
      const SKD_ZTextBox& t = static_cast<CKD_ZEditText*>(c)->GetBox();
      b[0] = t.x0, b[1] = t.y0, b[2] = t.x1, b[3] = t.y1;
      drawn = true;
    }
    if (drawn) {
      o->UpdateWorldMatrix();
      const ORV::GMatrix& m = o->GetWorldMatrix();
      // Starts inside out, with the low edges at 1e9 and the high ones at -1e9, so the first
      // corner replaces all four.
      ShownBox box{1e9f, 1e9f, -1e9f, -1e9f};
      // Bit 0 of k picks left or right and bit 1 top or bottom, so k from 0 to 3 visits all
      // corners. Each is put through the world matrix, and the smallest and largest results make
      // the box. This stays right when the object is turned or mirrored and its corners change
      // places.
      for (int k = 0; k < 4; ++k) {
        const float x = b[(k & 1) ? 2 : 0], y = b[(k & 2) ? 3 : 1];
        const float sx = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], sy = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
        box = {std::min(box.x0, sx), std::min(box.y0, sy), std::max(box.x1, sx), std::max(box.y1, sy)};
      }
      out->push_back(box);
    }
    // Children are always walked with their siblings, even when the first call asked for one
    // object alone. The caller's flag affects only the top level.
    ShownBoxes(o->GetFirstChild(), true, out, evenHidden);
  }
}

// The create page as a player sees it at each step of its list: the row
// the scroll has moved past stays out of view (never over the title), the
// rows of options lie on the page below the title, and a row past the
// last option shows nothing, neither its button nor its value's arrows.
TEST_F(OnlineGamePages, TheCreatePagesRowsShowOnlyTheirOptionsBelowTheTitle) {
  g_pagesManager = m_peer->manager.get();
  for (DB::EKD_GameMode mode : {DB::ONLINE_QUICKRACE, DB::ONLINE_CHAMPIONSHIP}) {
    SCOPED_TRACE(mode);
    m_db->SetGameMode(mode);
    const int id = Player().Load("Menu\\mp_free_creates.mwf", 0, &MakeWithPeer<CKD_ZVOLCreateMatchParams>, 0, 0);
    ASSERT_NE(id, 0);
    Frame();
    Frame();
    CKD_ZFlashFile* movie = Player().GetFlashFile(id);
    auto* page = dynamic_cast<CKD_ZVOLCreateMatchParams*>(movie->GetView());
    ASSERT_NE(page, nullptr);
    CKD_ZDisplayList* list = movie->GetDisplayList();
    std::vector<ShownBox> title;
    ShownBoxes(list->FindByName("TXT_title"), false, &title);
    ASSERT_EQ(title.size(), 1u);
    // Steps through every scroll position, including the last, where only row 1 and the hidden row
    // 0 hold an option. The two modes have lists of different length, 8 and 9, so both ends are
    // tried.
    for (int first = 0; first < page->GetOptionCount(); ++first) {
      if (first > 0) {
        ASSERT_TRUE(page->ScrollBy(1));
      }
      Frame();
      for (int r = 0; r < CKD_ZVOLMatchParamsPage::kRows; ++r) {
        SCOPED_TRACE(testing::Message() << "first " << first << ", row " << r);
        const std::string button = "BTN_option" + std::to_string(r), clip = "MC_option" + std::to_string(r);
        std::vector<ShownBox> shown;
        for (CKD_ZPlacedObj* o = list->GetUpdateRoot(); o; o = o->GetNextSibling()) {
          // A row consists of its clip, its button and the button's looks, which are separate
          // objects named with a suffix. The underscore in the prefix keeps a longer number from
          // matching a shorter one.
          const std::string name = o->GetName();
          if (name == clip || name == button || name.rfind(button + "_", 0) == 0) ShownBoxes(o, false, &shown);
        }
        if (page->GetRowOption(r) < 0) {
          EXPECT_TRUE(shown.empty()) << "a row without an option shows " << shown.size() << " things";
          continue;
        }
        ASSERT_FALSE(shown.empty());
        for (const ShownBox& box : shown) {
          EXPECT_FALSE(box.Meets(title[0])) << "over the title: " << box.x0 << "," << box.y0 << " to " << box.x1
                                            << "," << box.y1;
          // Row 0 holds the option the scroll would slide in: out of view.
          if (r == 0) {
            // Row 0 must have its bottom edge at or above the top of the page. The visible rows
            // have to lie between 0 and 720, the height of the page, and clear of the title.
            EXPECT_LE(box.y1, 0.0f) << "in view";
          } else {
            EXPECT_TRUE(box.y0 >= 0.0f && box.y1 <= 720.0f) << "off the page at " << box.y0;
          }
        }
      }
    }
    Player().Unload(id);
    Frame();
    Frame();
  }
  g_pagesManager = nullptr;
}

// The team icons (and the standings' arrows) of the online pages are
// pictures the tables change: a shape of one colour would keep showing its
// colour whatever the row's model says. A row's picture is the shape the
// movie exports under the picture's name (a table's rows make it when they
// show) or places under that name.
TEST_F(OnlineGamePages, TheTeamIconsArePicturesThePagesChange) {
  g_pagesManager = m_peer->manager.get();
  m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  // Each names the pictures of its rows the screen binds: the team icons,
  // the lobbies' ready lights and the bikes' name pictures.
  const struct {
    const char* movie;
    ZViewFactory factory;
    std::vector<const char*> pictures;
  } cases[] = {
      {"Menu\\mp_stats_champ_result.mwf", &MakeWithPeer<ZVOLChampResults>, {"IMG_team", "IMG_icona_freccia"}},
      {"Menu\\mp_stats_champ_team_result.mwf", &MakeWithPeer<ZVOLChampResultAfterRace>,
       {"IMG_team", "IMG_icona_freccia"}},
      {"Menu\\mp_teamchamp_lobby.mwf", &MakeWithPeer<CKD_ZVOLLobbyBase>, {"IMG_team", "IMG_ready", "IMG_logo_bike"}},
      {"Menu\\mp_wroom_std.mwf", &MakeWithPeer<CKD_ZVOLLobbyStd>, {"IMG_ready", "IMG_logo_bike"}},
      {"Menu\\race_result_mp_team_qr.mwf", &MakeWithPeer<ZVOLEndRace>, {"IMG_team"}},
      {"Menu\\race_result_mp_team.mwf", &MakeWithPeer<ZVOLEndQualify>, {"IMG_team", "img_logo_bike"}},
      {"Menu\\race_result_mp_qual.mwf", &MakeWithPeer<ZVOLEndQualify>, {"img_logo_bike"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movie);
    const int id = Player().Load(c.movie, 0, c.factory, 0, 0);
    ASSERT_NE(id, 0);
    Frame();
    Frame();
    CKD_ZFlashFile* movie = Player().GetFlashFile(id);
    CKD_ZCharacterMng* characters = movie->GetCharacterMng();
    ASSERT_NE(characters, nullptr);
    for (const char* name : c.pictures) {
      std::vector<CKD_ZCharacter*> found;
      // The export table gives names by character number, so the numbers are scanned for the
      // wanted name. This finds pictures that are placed only when a table's rows show. Those
      // already placed are gathered from the display tree below, and both sets must pass.
      for (uint16_t character = 1; character < 1024; ++character) {
        const char* exported = characters->GetExportAssets().GetName(character);
        if (exported && ZEqualNoCase(exported, name)) found.push_back(characters->FindCharacter(character));
      }
      std::function<void(CKD_ZPlacedObj*)> collect = [&](CKD_ZPlacedObj* o) {
        for (; o; o = o->GetNextSibling()) {
          if (ZEqualNoCase(o->GetName(), name)) found.push_back(o->GetCharacter());
          collect(o->GetFirstChild());
        }
      };
      collect(movie->GetDisplayList()->GetUpdateRoot());
      // Without this check a misspelt or absent name would pass, as the loop after it would have
      // nothing to look at.
      EXPECT_FALSE(found.empty()) << name;
      for (CKD_ZCharacter* character : found) {
        const bool shape = character && character->GetType() == kCharShape;
        EXPECT_TRUE(shape) << name;
        // Before its first placing a shape has its fill styles; placed, the
        // meshes they became.
        const auto* drawn = shape ? static_cast<CKD_ZShape*>(character) : nullptr;
        // A shape keeps its fill in one of two places. Once it has been placed there are fill
        // meshes, and the first tells whether it is a picture. Before that, only the fill style
        // can say so.
        bool picture = false;
        if (drawn && drawn->GetFillMeshCount() > 0) {
          picture = drawn->GetFillMesh(0).pictureFill;
        } else if (drawn) {
          const SKD_ZFillStyle* fill = drawn->GetFillStyle(1);
          picture = fill && fill->IsBitmap();
        }
        EXPECT_TRUE(picture) << name << " is not a picture";
      }
    }
    Player().Unload(id);
    Frame();
    Frame();
  }
  g_pagesManager = nullptr;
}

// A placed object is drawn while it and every clip above it are visible
// and active.
bool Drawn(CKD_ZPlacedObj* o) {
  // A null object counts as not drawn, so the result of a search can be passed straight in. One
  // hidden or inactive clip anywhere above is enough to keep an object off the screen.
  if (!o) return false;
  for (; o; o = o->GetParent())
    if (!o->IsVisible() || !o->IsActive()) return false;
  return true;
}
CKD_ZPlacedObj* ChildNamed(CKD_ZPlacedObj* o, const char* name) {
  // Depth first: a child is compared before what it holds, and its whole subtree before the next
  // sibling. With two objects of one name the first in this order is returned. A null parent gives
  // null.
  for (CKD_ZPlacedObj* c = o ? o->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) {
    if (ZEqualNoCase(c->GetName(), name)) return c;
    if (CKD_ZPlacedObj* found = ChildNamed(c, name)) return found;
  }
  return nullptr;
}
// The texts a clip draws, in their order, as one string (UTF-8).
std::string Reads(CKD_ZPlacedObj* clip) {
  // Only the clip's direct children are read, and only those drawn. A time is made of several text
  // boxes, such as sign, minutes and seconds, so joining them in order gives the line a player
  // sees.
  std::string line;
  for (CKD_ZPlacedObj* c = clip ? clip->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) {
    if (!Drawn(c) || !c->GetCharacter() || c->GetCharacter()->GetType() != kCharEditText) continue;
    if (const char16_t* text = static_cast<CKD_ZEditText*>(c->GetCharacter())->StringOf(c))
      line += pl::ToUtf8(text);
  }
  return line;
}
// A time a row has not got: figure dashes, as wide as the digits.
constexpr const char* kNoTime = "\u2012\u2012'\u2012\u2012.\u2012\u2012";
// What row clip r of a table shows in its time display named name ("" when
// it draws none).
std::string RowTime(ZTK_Table& table, int r, const char* name) {
  // The row's current look is searched, since a row has a different clip for each of its states.
  // An empty string means no row, no such clip or a clip that is not drawn. A time that is drawn
  // but not known reads as dashes, so the two can be told apart.
  ZTK_TableRow* row = table.GetRow(r);
  CKD_ZPlacedObj* clip = row ? ChildNamed(row->Current().GetPlacedObj(), name) : nullptr;
  return Drawn(clip) ? Reads(clip) : "";
}

// The online results as a player reads them: each row's times stand in
// the row (the winner's time and the others' gaps, the best laps; the
// qualifying's lap times and gaps), a time the row has not got reads as
// dashes.
TEST_F(OnlineGamePages, TheResultPagesShowEachRowsTimes) {
  g_pagesManager = m_peer->manager.get();
  // The game's own texts (the minute bar, the point, the signs, the dashes).
  for (const char* dictionary : {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml"})
    Player().LoadTextDictionary(dictionary);
  ONLINE::MatchData m = QuickRace();
  m.m_oVariable = ONLINE::VariableMatchData{1, 0, 2};
  ASSERT_NO_FATAL_FAILURE(EnterLobby(m));
  const uint64_t me = m_peer->Session()->GetLocalPlayerId();
  // Loads a page and runs two frames, so its table has rows before anything is read from it. A
  // failed load gives null, which the cast passes on to the ASSERT that follows.
  auto open = [&](const char* name, ZViewFactory factory) -> CKD_ZView* {
    const int id = Player().Load(name, 0, factory, 0, 0);
    if (!id) return nullptr;
    Frame();
    Frame();
    return Player().GetFlashFile(id)->GetView();
  };
  auto close = [&] {
    Player().UnloadAll();
    Frame();
  };

  for (const char* name : {"Menu\\race_result_mp_qr.mwf", "Menu\\race_result_mp_team_qr.mwf"}) {
    SCOPED_TRACE(name);
    auto* page = dynamic_cast<ZVOLEndRace*>(open(name, &MakeWithPeer<ZVOLEndRace>));
    ASSERT_NE(page, nullptr);
    // The local rider won; a rider 1.5 s behind; one a lap down.
    page->Results().SetStandings(
        {Standing(me, 2, 95.5f, 46.25f), Standing(0x7777, 2, 97.0f, 47.0f), Standing(0x8888, 1, 0.0f, 50.0f)});
    Frame();
    // 95.5 s reads 01'35.500, and the second rider's 97.0 s becomes the gap +00'01.500. The third
    // rider is a lap down and has no gap, hence dashes, but the best lap of 50 s is still shown.
    const struct {
      int row;
      const char* total;
      const char* best;
    } rows[] = {{0, "01'35.500", "00'46.250"}, {1, "+00'01.500", "00'47.000"}, {2, kNoTime, "00'50.000"}};
    for (const auto& r : rows) {
      EXPECT_EQ(RowTime(page->Table(), r.row, "MOV_diff_time"), r.total) << "row " << r.row;
      EXPECT_EQ(RowTime(page->Table(), r.row, "MOV_lap_time"), r.best) << "row " << r.row;
    }
    // Row 3 has no standing, so no time is drawn there at all. Dashes in that place would mean
    // that an empty row is showing.
    EXPECT_EQ(RowTime(page->Table(), 3, "MOV_diff_time"), "") << "no fourth rider";
    close();
  }

  // The qualifying: the championship's round, the local rider's lap.
  m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  CDB_OLPlayer player;
  std::u16string(u"Rider").copy(player.m_acName, CDB_OLPlayer::kNameChars - 1);
  // The player takes the id of the peer's own session, split into two words. The championship's
  // table looks names up in the session by that id.
  player.m_auIds[0] = static_cast<uint32_t>(me);
  player.m_auIds[1] = static_cast<uint32_t>(me >> 32);
  player.m_bLocal = true;
  CDB_OLRankingItem entry;
  entry.m_pPlayerResult = &player;
  entry.m_fBestLap = 81.25f;
  CDB_OLChampionship* champ = m_db->m_poOLChampionship;
  champ->SetRaceCount(2, true);
  champ->m_iRaceIndex = 0;
  champ->AddResults(0, CDB_OLChampionship::kSessionQualifying, &entry, 1);
  champ->m_iSessionKind = CDB_OLChampionship::kSessionRace;  // the pit page shows the round's times
  for (const char* name : {"Menu\\race_result_mp_qual.mwf", "Menu\\race_result_mp_team.mwf"}) {
    SCOPED_TRACE(name);
    auto* page = dynamic_cast<ZVOLEndQualify*>(open(name, &MakeWithPeer<ZVOLEndQualify>));
    ASSERT_NE(page, nullptr);
    page->RefreshResults();
    Frame();
    EXPECT_EQ(RowTime(page->Table(), 0, "MOV_lap_time"), "01'21.250");
    EXPECT_EQ(RowTime(page->Table(), 0, "MOV_diff_time"), kNoTime) << "the first has no gap";
    close();
  }
  for (const char* name : {"Menu\\mp_stats_session_result.mwf", "Menu\\mp_stats_session_team_result.mwf"}) {
    SCOPED_TRACE(name);
    auto* page = dynamic_cast<CKD_ZVOLQualifyPitView*>(open(name, &MakeWithPeer<CKD_ZVOLQualifyPitView>));
    ASSERT_NE(page, nullptr);
    // The results were stored before the page was opened. The notification makes the table read
    // its model again, and the frame after it draws what was read.
    page->Model().NotifyChanged();
    Frame();
    EXPECT_EQ(RowTime(page->Table(), 0, "MOV_lap_time"), "01'21.250");
    close();
  }
  g_pagesManager = nullptr;
}

// The time texts a tree of the display list draws in its clips named
// name, in tree order, one string a clip.
void DrawnTimes(CKD_ZPlacedObj* o, const char* name, std::vector<std::string>* out) {
  // Walks one tree directly, without the table, so it works for the render side too. A hidden or
  // inactive clip is skipped with all it holds. Each matching clip adds one string, even an empty
  // one, so a clip that lost its text shows up as a difference in the list.
  for (; o; o = o->GetNextSibling()) {
    if (!o->IsVisible() || !o->IsActive()) continue;
    if (ZEqualNoCase(o->GetName(), name)) out->push_back(Reads(o));
    DrawnTimes(o->GetFirstChild(), name, out);
  }
}

// The race's results reach the drawn page whenever they come: in a race
// the page opens as the local rider finishes, with the standings already
// whole (the last to finish) or before the others' times (the first), and
// the times must stand in the rows the render side draws as well as in
// those the page fills.
TEST_F(OnlineGamePages, TheResultsTimesAreDrawnWhicheverComesFirstPageOrResults) {
  g_pagesManager = m_peer->manager.get();
  for (const char* dictionary : {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml"})
    Player().LoadTextDictionary(dictionary);
  ONLINE::MatchData m = QuickRace();
  m.m_oVariable = ONLINE::VariableMatchData{1, 0, 2};
  ASSERT_NO_FATAL_FAILURE(EnterLobby(m));
  const uint64_t me = m_peer->Session()->GetLocalPlayerId();
  // The winner's total and the other rider's gap, 97.0 - 95.5, then the two best laps, in row
  // order. Both display trees must give these same lists, with no extra entry for an empty row.
  const std::vector<std::string> totals = {"01'35.500", "+00'01.500"}, laps = {"00'46.250", "00'47.000"};
  // The frame of the page's life at which the results come: before its
  // first frame, after it, after the rows showed.
  for (const int comeAt : {0, 1, 3}) {
    SCOPED_TRACE("results at frame " + std::to_string(comeAt));
    const int id = Player().Load("Menu\\race_result_mp_qr.mwf", 0, &MakeWithPeer<ZVOLEndRace>, 0, 0);
    ASSERT_NE(id, 0);
    auto* page = dynamic_cast<ZVOLEndRace*>(Player().GetFlashFile(id)->GetView());
    ASSERT_NE(page, nullptr);
    // Six frames are run in each case and the standings come just before the chosen one. At 0 the
    // page has not had a frame yet. The later cases need the table to update rows that are already
    // bound or shown.
    for (int frame = 0; frame < 6; ++frame) {
      if (frame == comeAt)
        page->Results().SetStandings({Standing(me, 2, 95.5f, 46.25f), Standing(0x7777, 2, 97.0f, 47.0f)});
      Frame();
    }
    for (const auto& [root, side] : Sides(Player().GetFlashFile(id))) {
      SCOPED_TRACE(side);
      std::vector<std::string> shown;
      DrawnTimes(root, "MOV_diff_time", &shown);
      EXPECT_EQ(shown, totals);
      shown.clear();
      DrawnTimes(root, "MOV_lap_time", &shown);
      EXPECT_EQ(shown, laps);
    }
    Player().UnloadAll();
    Frame();
  }
  g_pagesManager = nullptr;
}

// The lobby's buttons read what they do: the host's customise button names
// the match's options (it showed blank, the movie's own empty label).
TEST_F(OnlineGamePages, TheLobbysButtonsNameWhatTheyDo) {
  g_pagesManager = m_peer->manager.get();
  Player().LoadTextDictionary("Menu\\Text\\CommonMenu.xml");
  ASSERT_NO_FATAL_FAILURE(EnterLobby(QuickRace()));
  // The one who created the match changes its options; one who found it
  // (a quick match) changes the bike.
  for (const auto& [origin, customise] : {std::make_pair(2, "Match options"), std::make_pair(3, "Bike")}) {
    SCOPED_TRACE(customise);
    // The origin is set before the page is loaded, since it decides the wording of the customise
    // button. Origin 2 is a match this player created, 3 one found by quick match.
    m_peer->manager->SetLobbyOrigin(origin);
    ASSERT_NO_FATAL_FAILURE(
        CheckBothSides("Menu\\mp_wroom_std.mwf", &MakeWithPeer<CKD_ZVOLLobbyStd>, [&](CKD_ZPlacedObj* root) {
          const struct {
            const char* button;
            const char* reads;
          } buttons[] = {{"PCBTN_EXTRA1", customise},
                         {"PCBTN_EXTRA3", "Match"},
                         {"PCBTN_BACK", "Back"},
                         {"PCBTN_CONFIRM", "Ready"}};
          for (const auto& b : buttons) EXPECT_EQ(Reads(plyxtest::FindNamed(root, b.button)), b.reads) << b.button;
        }));
  }
  g_pagesManager = nullptr;
}

// The customise pages show a row for each of their tabs and nothing in
// the action menu's spare rows: a row no tab took showed its lit look with
// the team tab's name, a second "Team" under the others.
TEST_F(OnlineGamePages, TheCustomisePagesShowOnlyTheirTabsRows) {
  g_pagesManager = m_peer->manager.get();
  Player().LoadTextDictionary("Menu\\Text\\CommonMenu.xml");
  ASSERT_NO_FATAL_FAILURE(EnterLobby(QuickRace()));
  const struct {
    const char* page;
    ZViewFactory factory;
    std::vector<const char*> rows;  // BTN_opt00.. in order
  } cases[] = {
      {"the host's", &MakeWithPeer<CKD_ZVOLHostCustomize>, {"Team", "Rider", "Saved set-ups", "Track", "Race options", ""}},
      {"a client's", &MakeWithPeer<CKD_ZVOLClientCustomize>, {"Team", "Rider", "Saved set-ups", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    ASSERT_NO_FATAL_FAILURE(CheckBothSides("Menu\\ol_menu.mwf", c.factory, [&](CKD_ZPlacedObj* root) {
      // A menu row is one button with several looks, each a separate object named with a suffix.
      // Exactly the looks that are drawn are counted: more than one would lie over each other, and
      // a row without a tab must show no text at all.
      for (size_t row = 0; row < c.rows.size(); ++row) {
        const std::string name = "BTN_opt0" + std::to_string(row);
        std::string shown;
        int looks = 0;
        for (const char* look : {"", "_DIS", "_SEL", "_NSEL", "_LOCK", "_HGL"}) {
          CKD_ZPlacedObj* o = plyxtest::FindNamed(root, (name + look).c_str());
          if (!Drawn(o)) continue;
          ++looks;
          shown = Reads(o);
        }
        EXPECT_LE(looks, 1) << name << " shows more than one look";
        EXPECT_EQ(shown, c.rows[row]) << name;
      }
    }));
  }
  g_pagesManager = nullptr;
}

// A leaderboard shows the filters of its kind, each with its value between
// its arrows, and nothing in the rows of the others: the rows it does not
// offer (weather and standings; the track in a championship) showed the
// style's value, "Arcade", with an arrow, under a row with no name.
TEST_F(OnlineGamePages, TheLeaderboardShowsOnlyTheFiltersItOffers) {
  g_pagesManager = m_peer->manager.get();
  Player().LoadTextDictionary("Menu\\Text\\CommonMenu.xml");
  const struct {
    const char* kind;
    std::vector<bool> shown;  // style, track, weather, standings
  } cases[] = {{"quickrace", {true, true, false, false}}, {"team_championship", {true, false, false, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    KD_SetPageOpenText(c.kind);
    ASSERT_NO_FATAL_FAILURE(
        CheckBothSides("Menu\\mp_leaderboard_elo.mwf", &MakeWithPeer<ZVOLStatisticsEloView>, [&](CKD_ZPlacedObj* root) {
          // The clips' numbers do not follow the order of the filters. The list gives them as
          // style, track, weather, standings, to match the expected flags.
          const char* const clips[] = {"MC_opt3", "MC_opt2", "MC_opt0", "MC_opt1"};
          for (size_t f = 0; f < c.shown.size(); ++f) {
            CKD_ZPlacedObj* clip = plyxtest::FindNamed(root, clips[f]);
            ASSERT_NE(clip, nullptr) << clips[f];
            CKD_ZPlacedObj* value = ChildNamed(clip, "TXT_op_value");
            // A filter counts as shown when its value is drawn and the clip has some text. This
            // covers both ways a row can be absent: hidden as a whole, or left empty.
            const bool drawn = Drawn(value) && !Reads(clip).empty();
            EXPECT_EQ(drawn, c.shown[f]) << clips[f] << " reads \"" << Reads(clip) << "\"";
          }
        }));
  }
  g_pagesManager = nullptr;
}

// The page count of every paged online table reads "page / pages" on one
// line between its arrows, so a single page never shows as two stray
// numbers.
TEST_F(OnlineGamePages, ThePageCountReadsAsOneLineBetweenTheArrows) {
  g_pagesManager = m_peer->manager.get();
  Player().LoadTextDictionary("Menu\\Text\\CommonMenu.xml");
  const struct {
    const char* movie;
    ZViewFactory factory;
  } cases[] = {
      {"Menu\\mp_wroom_std.mwf", &MakeWithPeer<CKD_ZVOLLobbyStd>},
      {"Menu\\mp_teamchamp_lobby.mwf", &MakeWithPeer<CKD_ZVOLLobbyBase>},
      {"Menu\\mp_lobby_room_list.mwf", &MakeWithPeer<CKD_ZVOLSearchResult>},
      {"Menu\\mp_leaderboard_elo.mwf", &MakeWithPeer<ZVOLStatisticsEloView>},
      {"Menu\\mp_stats_champ_result.mwf", &MakeWithPeer<ZVOLChampResults>},
      {"Menu\\mp_stats_champ_team_result.mwf", &MakeWithPeer<ZVOLChampResultAfterRace>},
      {"Menu\\race_result_mp_qr.mwf", &MakeWithPeer<ZVOLEndRace>},
      {"Menu\\race_result_mp_team_qr.mwf", &MakeWithPeer<ZVOLEndRace>},
      {"Menu\\race_result_mp_qual.mwf", &MakeWithPeer<ZVOLEndQualify>},
      {"Menu\\race_result_mp_team.mwf", &MakeWithPeer<ZVOLEndQualify>},
      {"Menu\\mp_stats_session_result.mwf", &MakeWithPeer<CKD_ZVOLQualifyPitView>},
      {"Menu\\mp_stats_session_team_result.mwf", &MakeWithPeer<CKD_ZVOLQualifyPitView>},
  };
  // Where a text stands; where an arrow stands, shown or not (it hides on
  // one page): the shapes of its button's looks where the button is placed.
  auto box = [](CKD_ZPlacedObj* o) {
    // Only a single box is a usable answer. With none or several the result has no size, which the
    // ASSERT_LT checks on the page and count texts turn into a failure.
    std::vector<ShownBox> boxes;
    ShownBoxes(o, false, &boxes, true);
    return boxes.size() == 1 ? boxes[0] : ShownBox{0, 0, 0, 0};
  };
  auto arrow = [](CKD_ZFlashFile* movie, CKD_ZPlacedObj* o) {
    // Joins the shapes of all the button's looks, so an arrow that is hidden on a single page can
    // still be located. Only the translation of the button is applied, so this holds for arrows
    // placed without scale or turn. Anything that is not a button gives a box without size.
    ShownBox all{1e9f, 1e9f, -1e9f, -1e9f};
    CKD_ZCharacter* c = o ? o->GetCharacter() : nullptr;
    if (!c || c->GetType() != kCharButton) return ShownBox{0, 0, 0, 0};
    o->UpdateWorldMatrix();
    const ORV::GMatrix& m = o->GetWorldMatrix();
    for (const SKD_ZButtonRecord& r : static_cast<CKD_ZButton*>(c)->GetRecords()) {
      CKD_ZCharacter* look = movie->GetCharacterMng()->FindCharacter(r.character);
      if (!look || look->GetType() != kCharShape) continue;
      const float* b = static_cast<CKD_ZShape*>(look)->GetBounds();
      all = {std::min(all.x0, b[0] + m.m[3][0]), std::min(all.y0, b[1] + m.m[3][1]),
             std::max(all.x1, b[2] + m.m[3][0]), std::max(all.y1, b[3] + m.m[3][1])};
    }
    return all;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movie);
    const int id = Player().Load(c.movie, 0, c.factory, 0, 0);
    ASSERT_NE(id, 0);
    Frame();
    Frame();
    CKD_ZDisplayList* list = Player().GetFlashFile(id)->GetDisplayList();
    CKD_ZPlacedObj* page = list->FindByName("TXT_page");
    CKD_ZPlacedObj* count = list->FindByName("TXT_page_of");
    ASSERT_TRUE(page && count);
    CKD_ZFlashFile* movie = Player().GetFlashFile(id);
    const ShownBox p = box(page), n = box(count), up = arrow(movie, list->FindByName("BTN_up")),
                   down = arrow(movie, list->FindByName("BTN_down"));
    ASSERT_LT(p.x0, p.x1);
    ASSERT_LT(n.x0, n.x1);
    // The texts drawn on the count's line from the page to the count.
    std::string line;
    // The slash has no name of its own, so it is looked for among the siblings of the page number.
    // Candidates must overlap the page text's height and lie between the page and the count. A
    // text of exactly "/" in the gap is accepted, with one unit of tolerance at each side.
    for (CKD_ZPlacedObj* o = page->GetParent() ? page->GetParent()->GetFirstChild() : list->GetUpdateRoot(); o;
         o = o->GetNextSibling()) {
      const ShownBox b = box(o);
      if (b.x1 <= b.x0 || b.y0 >= p.y1 || b.y1 <= p.y0 || b.x0 < p.x0 || b.x1 > n.x1) continue;
      if (o == page || o == count || !o->GetCharacter() || o->GetCharacter()->GetType() != kCharEditText) continue;
      const char16_t* text = static_cast<CKD_ZEditText*>(o->GetCharacter())->StringOf(o);
      if (text && text == std::u16string(u"/") && b.x0 >= p.x1 - 1 && b.x1 <= n.x0 + 1) line += "/";
    }
    EXPECT_EQ(line, "/") << "the page, a slash and the count side by side";
    EXPECT_TRUE(n.y0 < p.y1 && p.y0 < n.y1) << "the count at " << n.y0 << ", the page at " << p.y0;
    // Between the arrows, within their column.
    EXPECT_TRUE(p.y0 >= up.y1 && p.y1 <= down.y0) << p.y0 << " between " << up.y1 << " and " << down.y0;
    EXPECT_TRUE(p.x0 >= up.x0 - 10 && n.x1 <= up.x1 + 10) << p.x0 << " to " << n.x1 << " by " << up.x0;
    Player().Unload(id);
    Frame();
    Frame();
  }
  g_pagesManager = nullptr;
}

// The lobbies' rows show each rider's bike by its name picture (160 x 40)
// at a size a player reads: most of the row's height, the picture's own
// proportions.
TEST_F(OnlineGamePages, TheLobbyRowsShowTheBikeNamePictureLarge) {
  for (const char* page : {"mp_wroom_std", "mp_teamchamp_lobby"}) {
    SCOPED_TRACE(page);
    // Loaded without a screen, because this is about the movie's own layout. Both kinds of row
    // clip are measured as they are placed, shown or not.
    const int id = Player().Load((std::string("Menu\\") + page + ".mwf").c_str(), 0, &NoPageView, 0, 0);
    ASSERT_NE(id, 0);
    Frame();
    CKD_ZFlashFile* movie = Player().GetFlashFile(id);
    for (const char* name : {"BTN_row0", "BTN_your0"}) {
      SCOPED_TRACE(name);
      CKD_ZPlacedObj* row = movie->GetDisplayList()->FindByName(name);
      ASSERT_NE(row, nullptr);
      ShownBox plate{0, 0, 0, 0}, bike{0, 0, 0, 0};
      // The row's direct children are measured one at a time. The bike picture is recognised by
      // the name its character is exported under, the plate as the widest child with a single box.
      // Children with several boxes are left out, as they are neither.
      for (CKD_ZPlacedObj* o = row->GetFirstChild(); o; o = o->GetNextSibling()) {
        std::vector<ShownBox> boxes;
        ShownBoxes(o, false, &boxes, true);
        if (boxes.size() != 1 || !o->GetCharacter()) continue;
        const char* exported = movie->GetCharacterMng()->GetExportAssets().GetName(o->GetCharacter()->GetId());
        if (exported && std::string(exported) == "IMG_logo_bike") bike = boxes[0];
        if (boxes[0].x1 - boxes[0].x0 > plate.x1 - plate.x0) plate = boxes[0];
      }
      const float h = bike.y1 - bike.y0, w = bike.x1 - bike.x0, rowH = plate.y1 - plate.y0;
      ASSERT_GT(h, 0.0f) << "no bike picture";
      // The picture must take up at least 55 % of the row's height. 160 / 40 gives a proportion of
      // 4, so a width far from four times the height would mean that it is stretched.
      EXPECT_GE(h, 0.55f * rowH) << "the picture " << w << " x " << h << " in a row " << rowH << " high";
      EXPECT_NEAR(w / h, 4.0f, 0.2f);
      EXPECT_TRUE(bike.x0 >= plate.x0 && bike.x1 <= plate.x1 && bike.y0 >= plate.y0 && bike.y1 <= plate.y1);
    }
    Player().Unload(id);
    Frame();
  }
}

// The overlay's countdown (the race's finish countdown, the pit box's) is
// drawn over every page an online race shows: on each, in the wide layout
// and in the 4:3 one (the clock's group moved to its placeholder), it
// stands inside the page's title box or clear of it, never across its
// edge, and inside what the display shows.
TEST_F(OnlineGamePages, TheOverlaysCountdownKeepsToTheResultPagesTitleBoxes) {
  const int overlay = Player().Load("Menu\\onlineoverprint.mwf", 0, &NoPageView, 0, 0);
  ASSERT_NE(overlay, 0);
  Frame();
  CKD_ZDisplayList* over = Player().GetFlashFile(overlay)->GetDisplayList();
  std::vector<ShownBox> digits;
  // Measured although hidden, since the countdown does not run here. The boxes of the digits are
  // then joined into one for the whole clock.
  ShownBoxes(over->FindByName("MOV_ol_Timer"), false, &digits, true);
  ASSERT_FALSE(digits.empty());
  ShownBox clock = digits[0];
  for (const ShownBox& b : digits)
    clock = {std::min(clock.x0, b.x0), std::min(clock.y0, b.y0), std::max(clock.x1, b.x1), std::max(clock.y1, b.y1)};
  CKD_ZPlacedObj* wide = over->FindByName("LAYOUT_R_169");
  CKD_ZPlacedObj* narrow = over->FindByName("LAYOUT_R_43");
  ASSERT_TRUE(wide && narrow);
  // In the 4:3 layout the clock's group is moved from one placeholder to the other, so its box
  // shifts by the distance between them. Only the horizontal part is used.
  const float shift = narrow->GetMatrix().GetTranslation().x - wide->GetMatrix().GetTranslation().x;
  const struct {
    const char* layout;
    ShownBox clock;
    // The page is 1280 wide. A 4:3 display of the same height, 720, shows 960 of it, which leaves
    // 160 off at each side: 160 to 1120.
    float left, right;  // what the display shows of the page
  } layouts[] = {{"wide", clock, 0.0f, 1280.0f},
                 {"4:3", {clock.x0 + shift, clock.y0, clock.x1 + shift, clock.y1}, 160.0f, 1120.0f}};
  for (const char* page : {"race_result_mp_qr", "race_result_mp_team_qr", "race_result_mp_qual", "race_result_mp_team",
                           "mp_stats_session_result", "mp_stats_session_team_result", "mp_stats_champ_result",
                           "mp_stats_champ_team_result"}) {
    SCOPED_TRACE(page);
    const int id = Player().Load((std::string("Menu\\") + page + ".mwf").c_str(), 0, &NoPageView, 0, 0);
    ASSERT_NE(id, 0);
    Frame();
    // The title box: the page's widest shape along its top.
    ShownBox title{0, 0, 0, 0};
    std::vector<ShownBox> boxes;
    // The title box has no name to search for, so it is picked by shape: the widest box that ends
    // within the top 120 units and is narrower than the whole page, which rules out backgrounds.
    // The check for a width above 400 catches a wrong pick.
    ShownBoxes(Player().GetFlashFile(id)->GetDisplayList()->GetUpdateRoot(), true, &boxes);
    for (const ShownBox& b : boxes)
      if (b.y1 <= 120.0f && b.x1 - b.x0 > title.x1 - title.x0 && b.x1 - b.x0 < 1280.0f) title = b;
    ASSERT_GT(title.x1 - title.x0, 400.0f) << "no title box";
    for (const auto& l : layouts) {
      const ShownBox& c = l.clock;
      // Two positions are fine, wholly inside the title box or wholly outside it. Only a clock
      // that crosses the edge of the box fails.
      const bool inside = c.x0 >= title.x0 && c.x1 <= title.x1 && c.y0 >= title.y0 && c.y1 <= title.y1;
      EXPECT_TRUE(inside || !c.Meets(title)) << l.layout << ": the clock " << c.x0 << ".." << c.x1 << " across the title box "
                                             << title.x0 << ".." << title.x1;
      EXPECT_TRUE(c.x0 >= l.left && c.x1 <= l.right) << l.layout << ": the clock " << c.x0 << ".." << c.x1;
    }
    Player().Unload(id);
    Frame();
  }
}

// Two copies meet in a lobby, each with the game's own overlay: the host
// announces the newcomer and its leaving; the newcomer does not announce
// the host it found there.
TEST_F(OnlineGamePages, TheOverlayAnnouncesWhoJoinsAndWhoLeaves) {
  Player().LoadTextDictionary("Menu\\Text\\Common.xml");
  // The second copy of the game needs its own player, as each manager loads its own overlay movie
  // and the two must show different messages. It is declared before the guest, so it is destroyed
  // after it.
  CKD_ZPlayer guestPlayer(nullptr);
  // Frame drives the fixture's player only. The guest's player gets the same step by hand: frame,
  // post frame and the synchronisation of its two display sides.
  auto frames = [&] {
    Frame();
    guestPlayer.Frame(1.0f / 30.0f);
    guestPlayer.PostFrame();
    guestPlayer.GetThreadSync()->SynchronizeMT();
    guestPlayer.GetThreadSync()->UpdateMT();
  };
  OnlinePeer& host = *m_peer;
  OnlinePeer guest(m_service, 0x4444, "Guest");
  guest.manager->SetMenuPlayer(&guestPlayer);
  for (OnlinePeer* p : {&host, &guest}) {
    p->manager->SetOverprintMovie("Menu\\onlineoverprint.mwf");
    ASSERT_TRUE(p->manager->LoadOverprint());
    ASSERT_TRUE(p->manager->LoginMatchMaker());
  }
  frames();
  frames();
  auto run = [&](const std::function<bool()>& done) {
    // Every network step also runs a frame on both players. The messages are animated clips, so
    // without frames an announcement would neither appear nor end while the peers exchange data.
    return RunPeersUntil({&host, &guest}, [&] {
      frames();
      return done();
    });
  };
  ONLINE::MatchData m;
  m.m_uMatchType = 1;
  m.m_iPublicSlots = 4;
  m.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
  m.m_oVariable = ONLINE::VariableMatchData{1, 0, 2};
  host.manager->CreateMatch(m);
  ASSERT_TRUE(run([&] { return host.Session() && host.MM().GetState() == NET::MM_STATE_LOBBY; }));
  ONLINE::MatchData filter;
  filter.m_uMatchType = 1;
  filter.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
  ONLINE::CKD_OnlineSearchManager* search = guest.manager->GetSearchManager();
  search->Search(filter, 10);
  ASSERT_TRUE(run([&] { return search->AreResultsReady() && search->GetResultCount() == 1; }));
  ASSERT_TRUE(search->JoinResult(0));
  // Each overlay has several message queues, and the lobby's join and leave notices go through
  // this one. Both references stay valid while the overlays are loaded.
  OLMessageOverprint& hostLobby = host.manager->GetOverprint()->Queue(OLOverprint::kLobbyTeam);
  OLMessageOverprint& guestLobby = guest.manager->GetOverprint()->Queue(OLOverprint::kLobbyTeam);
  // An announcement has two texts: the event, a dictionary key whose column tells joined from
  // left, and the player's name as a literal. All parts are checked together, since they are still
  // unset before the first message.
  auto announces = [](OLMessageOverprint& q, uint16_t column, const char16_t* name) {
    return q.EventText().GetKey() == KeyOf("OL_OVERPRINT") && q.EventText().GetColumn() == column &&
           q.PlayerText().IsLiteral() && q.PlayerText().GetText() && std::u16string(q.PlayerText().GetText()) == name;
  };
  ASSERT_TRUE(run([&] {
    return announces(hostLobby, ONLINE::OnlineSessionBase::kAnnounceJoined, u"Guest") && guest.Session() &&
           guest.Session()->GetPlayerCount() == 2;
  })) << "the host's overlay names the newcomer";
  // Its run over, the message leaves: the clip rests on its first frame
  // with nothing written there.
  auto written = [&](const char* clip) {
    // Collects every text in the clip whether drawn or not, unlike Reads. That matters for the
    // check after the message, which asks that nothing stays written and not merely that nothing
    // is visible.
    CKD_ZFlashFile* movie = host.manager->GetOverprint()->GetFlashFile();
    CKD_ZPlacedObj* holder = movie ? movie->GetDisplayList()->FindByName(clip) : nullptr;
    std::u16string all;
    for (CKD_ZPlacedObj* o = holder ? holder->GetFirstChild() : nullptr; o; o = o->GetNextSibling()) {
      auto* text = o->GetCharacter() && o->GetCharacter()->GetType() == kCharEditText
                       ? static_cast<CKD_ZEditText*>(o->GetCharacter())
                       : nullptr;
      const char16_t* shown = text ? text->StringOf(o) : nullptr;
      if (shown) all += shown;
    }
    return all;
  };
  EXPECT_NE(written("MOV_dis_team_lobby").find(u"Guest"), std::u16string::npos);
  ASSERT_TRUE(run([&] { return !hostLobby.IsUp(); })) << "the message stays up";
  EXPECT_TRUE(KD_HudClipStopped(host.manager->GetOverprint()->GetFlashFile()->GetDisplayList()->FindByName(
      "MOV_dis_team_lobby")));
  // find_first_not_of gives npos when the text is empty or holds only spaces, and both count as
  // cleared.
  EXPECT_EQ(written("MOV_dis_team_lobby").find_first_not_of(u" "), std::u16string::npos)
      << "what stays written: " << pl::ToUtf8(written("MOV_dis_team_lobby").c_str());
  // Thirty more frames give a late announcement time to appear. The guest's overlay must still be
  // silent and have nothing waiting, because a player who was there before is not news.
  for (int i = 0; i < 30; ++i) frames();
  EXPECT_NE(guestLobby.EventText().GetKey(), KeyOf("OL_OVERPRINT")) << "the host was there first: no news";
  EXPECT_EQ(guestLobby.GetPending(), 0);
  // The guest goes: the host's overlay says so.
  guest.Session()->Leave();
  ASSERT_TRUE(run([&] { return announces(hostLobby, ONLINE::OnlineSessionBase::kAnnounceLeft, u"Guest"); }))
      << "the host's overlay names who left: " << host.Session()->GetPlayerCount() << " players, "
      << hostLobby.GetPending() << " pending, event " << hostLobby.EventText().GetColumn();
  EXPECT_EQ(host.Session()->GetBestLapTime(), ONLINE::OnlineSessionBase::kNoBestLap);
  // While the game loads the overlay stands still and takes no input; the
  // input it had comes back after, however often loading began.
  CKD_ZFlashFile* overlay = host.manager->GetOverprint()->GetFlashFile();
  ASSERT_NE(overlay, nullptr);
  // The input state is noted first, as the overlay may not have had input to begin with. What
  // comes back must be this value and not simply on.
  const bool input = overlay->IsInputEnabled();
  host.manager->EnableOverprintInput(false);
  EXPECT_FALSE(overlay->IsInputEnabled());
  EXPECT_TRUE(overlay->IsPaused());
  // Disabling twice must not overwrite the remembered input state with off. A single enable is
  // enough afterwards, so the calls are not counted.
  host.manager->EnableOverprintInput(false);
  host.manager->EnableOverprintInput(true);
  EXPECT_EQ(overlay->IsInputEnabled(), input);
  EXPECT_FALSE(overlay->IsPaused());
  // The guest's manager holds an overlay loaded in guestPlayer, so it goes first, while that
  // player still exists. Only then are the player's movies unloaded.
  guest.manager.reset();
  guestPlayer.UnloadAll();
}

}  // namespace
