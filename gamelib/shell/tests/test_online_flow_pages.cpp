// The online flow walked through the whole graph on the game's own online
// menu pages (the fixture's header says what is real): the menus into a
// hosted lobby and on to the race, a quick match into another copy's
// lobby, the ways out through the pages, and every menu page on its movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "gamelib/menus/front/CKD_ZVBackgroundView.h"
#include "gamelib/online/OnlineStatsHelper.h"
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "gamelib/online/screens/CKD_ZVOLActionSel.h"
#include "gamelib/online/screens/CKD_ZVOLClientCustomize.h"
#include "gamelib/online/screens/CKD_ZVOLChampTrackSelection.h"
#include "gamelib/online/screens/CKD_ZVOLCreateMatchParams.h"
#include "gamelib/online/screens/CKD_ZVOLGameModeSelection.h"
#include "gamelib/online/screens/CKD_ZVOLHostCustomize.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyInfo.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyStd.h"
#include "gamelib/online/screens/CKD_ZVOLSearchMatchParams.h"
#include "gamelib/online/screens/CKD_ZVOLSearchResult.h"
#include "gamelib/online/screens/CKD_ZVOLStatisticsSelectionView.h"
#include "gamelib/online/screens/CKD_ZVOLWaitDialog.h"
#include "gamelib/online/screens/OLOverprint.h"
#include "gamelib/shell/app/CKD_MenuScript.h"
#include "gamelib/online/screens/ZVOLStatisticsEloView.h"
#include "gamelib/online/tests/FakeStatsReader.h"
#include "gamelib/shell/dialogs/CZDialog.h"
#include "gamelib/shell/tests/OnlineFlowPagesFixture.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {

using Walk = std::vector<std::string>;

class OnlineFlowPages : public flowtest::OnlinePagesWalk {};

// A menu script's click waits, as a player does, for its button to show:
// in a hosted lobby the host's Ready goes at once, its Start waits while
// the guest is not ready and starts the race once the guest is.
TEST_F(OnlineFlowPages, AScriptsClickWaitsForTheLobbysStartButton) {
  ASSERT_NO_FATAL_FAILURE(ToHostedLobby());
  ASSERT_NO_FATAL_FAILURE(GuestJoins());
  std::vector<CKD_MenuScript::SStep> steps;
  ASSERT_TRUE(CKD_MenuScript::Parse("Menu\\mp_wroom_std.mwf 2 click PCBTN_CONFIRM\n"
                                    "Menu\\mp_wroom_std.mwf 2 click PCBTN_CONFIRM\n",
                                    &steps, nullptr));
  CKD_MenuScript script(Player(), steps);
  ONLINE::OnlineSessionBase& session = *Manager().GetSession();
  const auto frame = [&] {
    Pump();
    script.Frame();
  };
  ASSERT_TRUE(PumpUntil([&] {
    script.Frame();
    return session.GetLocalPlayerData() && session.GetLocalPlayerData()->m_uStatus == ONLINE::PLAYER_READY;
  }));
  // Two seconds of frames with the guest not ready: the Start is not pressed.
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_EQ(script.GetStepIndex(), 1u);
  EXPECT_FALSE(session.IsGameStarting());
  EXPECT_EQ(PressableButton("PCBTN_CONFIRM"), nullptr) << "the host's button shows before the guest is ready";
  other->Session()->SetReady(true);
  ASSERT_TRUE(PumpUntil([&] {
    script.Frame();
    return Current() == "LoadingToRaceStart";
  })) << Current();
  EXPECT_EQ(script.GetStepIndex(), 2u);
}

// Through the menus on their own pages into a hosted lobby; a guest joins,
// both get ready, the host starts from the lobby's page, and the flow goes
// to the race with the match's race set up.
TEST_F(OnlineFlowPages, TheMenusLeadIntoAHostedLobbyAndTheLobbyToTheRace) {
  ASSERT_NO_FATAL_FAILURE(ToHostedLobby());
  EXPECT_EQ(m_poMenu->pages, (Walk{"Menu\\mp_gamemode_sel.mwf", "Menu\\ol_menu.mwf", "Menu\\mp_free_creates.mwf",
                                   "Menu\\mp_wroom_std.mwf"}));
  // Beside the pages, each on its movie with its screen: their background,
  // the lobby's two information panels, the wait overlay and the race's
  // online overprint loaded at the login.
  const std::pair<const char*, const std::type_info*> kBeside[] = {
      {"Menu\\sfondo_mp.mwf", &typeid(CKD_ZVBackgroundView)},
      {"Menu\\mp_quick_lobby_info.mwf", &typeid(CKD_ZVOLLobbyInfo)},
      {"Menu\\mp_champ_lobby_info.mwf", &typeid(CKD_ZVOLLobbyChampInfo)},
      {"Menu\\mp_load_search.mwf", &typeid(CKD_ZVOLWaitDialog)},
      {"Menu\\onlineoverprint.mwf", &typeid(OLOverprint)},
  };
  for (const auto& [file, screen] : kBeside) {
    CKD_ZView* view = ViewOfMovie(file);
    EXPECT_TRUE(view && typeid(*view) == *screen) << file;
  }
  ASSERT_NO_FATAL_FAILURE(GuestJoins());
  ONLINE::OnlineSessionBase& session = *Manager().GetSession();
  other->Session()->SetReady(true);
  Press("PCBTN_CONFIRM");  // ready
  ASSERT_TRUE(PumpUntil([&] { return session.AreAllPlayersReady(); }));
  Walked();
  Press("PCBTN_CONFIRM");  // start
  ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingToRaceStart"; })) << Current();
  const Walk walk = Walked();
  EXPECT_NE(std::find(walk.begin(), walk.end(), "OnlineSessionGotoRace"), walk.end()) << testing::PrintToString(walk);
  EXPECT_TRUE(session.IsInGame());
  EXPECT_EQ(Manager().GetMatchMaker()->GetState(), NET::MM_STATE_INGAME);
  EXPECT_EQ(other->MM().GetState(), NET::MM_STATE_INGAME);

  // The race runs and ends on both machines; the results page's leaving
  // brings the flow back to the lobby's own page, which takes the session
  // back to its lobby.
  Post("ZMODE_ONLYRNDR");
  Post("ZMODE_NORMAL");
  ASSERT_EQ(Current(), "Game");
  session.EndGame();
  other->Session()->EndGame();
  ASSERT_TRUE(PumpUntil([&] {
    return Manager().GetMatchMaker()->GetState() == NET::MM_STATE_ENDED && other->MM().GetState() == NET::MM_STATE_ENDED;
  }));
  other->Session()->LeaveResults();
  Post("OL_END_RACE");
  Post("ZMODE_ONLYRNDR");
  Frame();
  Post("ZMODE_NORMAL");
  ASSERT_TRUE(ShowsPage("LobbyPage", typeid(CKD_ZVOLLobbyStd))) << Current();
  EXPECT_TRUE(PumpUntil([&] {
    return Manager().GetMatchMaker()->GetState() == NET::MM_STATE_LOBBY && other->MM().GetState() == NET::MM_STATE_LOBBY &&
           !session.IsInGame();
  }));
  EXPECT_EQ(Manager().GetSession()->GetPlayerCount(), 2u);
}

// A quick match from the action menu's page finds another copy's match:
// the lobby's page, as a guest; when the host leaves, the guest is told
// the host is gone and goes back to the game-mode menu.
TEST_F(OnlineFlowPages, AQuickMatchJoinsAnotherCopysLobbyAndLeavesWhenTheHostDoes) {
  ASSERT_NO_FATAL_FAILURE(QuickMatchIntoOthersLobby());
  EXPECT_FALSE(Manager().GetSession()->IsHost());
  Walked();
  other->Session()->Leave();
  ASSERT_TRUE(PumpUntil([&] { return Current() == "OnlineManagedErrorDialog"; })) << Current();
  auto* dialog = dynamic_cast<CZDialog*>(controller->GetCurrentState());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetMessage()->GetKey(), CKD_ZID::Compute("OL_DIALOG_HOST_CONN_LOST"));
  Post("BTN_CHOICE1");
  ASSERT_TRUE(ShowsPage("GameModeSelectionPage", typeid(CKD_ZVOLGameModeSelection))) << Current();
  EXPECT_TRUE(PumpUntil([&] { return Manager().GetSession() == nullptr; }));
}

// Leaving the match from the race: the session leaves it, reports so, and
// the flow goes on out of the race (without the session's report it would
// wait for ever).
TEST_F(OnlineFlowPages, LeavingTheMatchFromTheRaceLeavesTheSessionAndGoesOn) {
  ASSERT_NO_FATAL_FAILURE(ToHostedLobby());
  ASSERT_NO_FATAL_FAILURE(GuestJoins());
  other->Session()->SetReady(true);
  Press("PCBTN_CONFIRM");  // ready
  ASSERT_TRUE(PumpUntil([&] { return Manager().GetSession()->AreAllPlayersReady(); }));
  Press("PCBTN_CONFIRM");  // start
  ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingToRaceStart"; })) << Current();
  Post("ZMODE_ONLYRNDR");
  Post("ZMODE_NORMAL");
  ASSERT_EQ(Current(), "Game");
  Post("CONFIRM_LEAVE");
  ASSERT_EQ(Current(), "OnlineConfirmLeaveDialog");
  Post("BTN_CHOICE1");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingFromRaceStart"; })) << Current();
  EXPECT_EQ(Manager().GetSession(), nullptr);
  EXPECT_EQ(Manager().GetMatchMaker()->GetState(), NET::MM_STATE_IDLE);
  // The other copy sees the host gone.
  EXPECT_TRUE(PumpUntil([&] { return other->Session() == nullptr || other->Session()->GetPlayerCount() == 1; }));
}

// Each menu page of online play opens through the flow on its own movie
// with its own screen, reached by the presses a player makes.
TEST_F(OnlineFlowPages, EveryOnlineMenuPageOpensOnItsMovieWithItsScreen) {
  struct SStep {
    const char* press;
    const char* state;
    const std::type_info& screen;
  };
  struct SRoad {
    const char* name;
    EStart start;
    int32_t mode;  // the flow's game mode on the way (0: as it is)
    std::vector<SStep> steps;
  };
  const SRoad kRoads[] = {
      {"leaderboards",
       kGameModeMenu,
       0,
       {{"BTN_leader_board", "OnlineStatisticsState", typeid(CKD_ZVOLStatisticsSelectionView)},
        {"BTN_opt00", "OnlineStatisticsQuick", typeid(ZVOLStatisticsEloView)}}},
      {"custom search",
       kGameModeMenu,
       0,
       {{"BTN_qrace", "ActionSelectionPage", typeid(CKD_ZVOLActionSel)},
        {"BTN_opt01", "JoinCustomMatchPage", typeid(CKD_ZVOLSearchMatchParams)},
        {"PCBTN_CONFIRM", "RoomListPage", typeid(CKD_ZVOLSearchResult)}}},
      {"championship",
       kGameModeMenu,
       11,
       {{"BTN_champ", "ActionSelectionPage", typeid(CKD_ZVOLActionSel)},
        {"BTN_opt00", "CreateCustomMatchPage", typeid(CKD_ZVOLCreateMatchParams)},
        {"PCBTN_CONFIRM", "ChampTrackSelPage", typeid(CKD_ZVOLChampTrackSelection)}}},
      {"customise", kHostedLobby, 0, {{"PCBTN_extra1", "BikeSaveView", typeid(CKD_ZVOLHostCustomize)}}},
      {"guest's customise", kGuestLobby, 0, {{"PCBTN_extra1", "BikeSaveView", typeid(CKD_ZVOLClientCustomize)}}},
  };
  for (const SRoad& road : kRoads) {
    SCOPED_TRACE(road.name);
    TearDown();
    SetUp();
    // The leaderboard reads; no service answers here, none fails.
    Manager().SetStatsReader(std::unique_ptr<NET::CNetStatsManagerBase>(new ONLINE::test::FakeStatsReader));
    ASSERT_NO_FATAL_FAILURE(StartAt(road.start));
    if (road.mode) olDatabase.mode = road.mode;
    for (const SStep& step : road.steps) {
      SCOPED_TRACE(step.press);
      Press(step.press);
      ASSERT_TRUE(ShowsPage(step.state, step.screen)) << Current();
    }
  }
}

// The leaderboard page the flow makes (the factory names no manager) reads
// through the game's online manager and shows what the service answers.
TEST_F(OnlineFlowPages, TheLeaderboardReadsThroughTheGamesOnlineManager) {
  auto* reader = new ONLINE::test::FakeStatsReader;
  Manager().SetStatsReader(std::unique_ptr<NET::CNetStatsManagerBase>(reader));
  ASSERT_NO_FATAL_FAILURE(StartAt(kGameModeMenu));
  Press("BTN_leader_board");
  ASSERT_TRUE(ShowsPage("OnlineStatisticsState", typeid(CKD_ZVOLStatisticsSelectionView))) << Current();
  Press("BTN_opt00");
  ASSERT_TRUE(ShowsPage("OnlineStatisticsQuick", typeid(ZVOLStatisticsEloView))) << Current();
  ASSERT_TRUE(PumpUntil([&] { return !reader->reads.empty(); })) << "the page never read its leaderboard";
  reader->Answer(ONLINE::test::MakeBoard(1, {{9001, 1800}, {9002, 1650}}, 2));
  auto* page = static_cast<ZVOLStatisticsEloView*>(Page());
  ASSERT_TRUE(PumpUntil([&] { return page->Model().GetLast() == 1; }));
  CKD_ZTextEntry rating;
  ASSERT_TRUE(page->Elo().GetItemText(1, 3, rating));
  EXPECT_EQ(std::u16string(rating.GetText()), u"1650");
}

// Escape on every online page, pressed as a player presses it, leads to a
// page (or a question) that takes the player's keys: no page is a dead end,
// not even a leaderboard whose read the service never answers (the read is
// withdrawn).
TEST_F(OnlineFlowPages, EscapeOnEveryOnlinePageLeadsSomewhereThatAnswers) {
  struct SRoad {
    const char* state;  // the page Escape is pressed on
    EStart start;
    int32_t mode;  // the flow's game mode on the way (0: as it is)
    std::vector<const char*> presses;
    const char* leaves = nullptr;  // the state that leaves online play
    bool waits = false;            // Escape is pressed while the page waits for its read
  };
  const SRoad kRoads[] = {
      {"GameModeSelectionPage", kGameModeMenu, 0, {}, "ZLoadingBackFromOnline"},
      {"OnlineStatisticsState", kGameModeMenu, 0, {"BTN_leader_board"}},
      {"OnlineStatisticsQuick", kGameModeMenu, 0, {"BTN_leader_board", "BTN_opt00"}, nullptr, true},
      {"ActionSelectionPage", kGameModeMenu, 0, {"BTN_qrace"}},
      {"JoinCustomMatchPage", kGameModeMenu, 0, {"BTN_qrace", "BTN_opt01"}},
      {"RoomListPage", kGameModeMenu, 0, {"BTN_qrace", "BTN_opt01", "PCBTN_CONFIRM"}},
      {"CreateCustomMatchPage", kGameModeMenu, 0, {"BTN_qrace", "BTN_opt00"}},
      {"ChampTrackSelPage", kGameModeMenu, 11, {"BTN_champ", "BTN_opt00", "PCBTN_CONFIRM"}},
      {"LobbyPage", kHostedLobby, 0, {}},
      {"BikeSaveView", kHostedLobby, 0, {"PCBTN_extra1"}},
      {"LobbyPage", kGuestLobby, 0, {}},
      {"BikeSaveView", kGuestLobby, 0, {"PCBTN_extra1"}},
  };
  for (const SRoad& road : kRoads) {
    SCOPED_TRACE(std::string(road.state) + (road.start == kGuestLobby ? " (guest)" : ""));
    TearDown();
    SetUp();
    // Leaderboard reads are asked and never answered.
    auto* reader = new ONLINE::test::FakeStatsReader;
    Manager().SetStatsReader(std::unique_ptr<NET::CNetStatsManagerBase>(reader));
    ASSERT_NO_FATAL_FAILURE(StartAt(road.start));
    if (road.mode) olDatabase.mode = road.mode;
    for (const char* press : road.presses) {
      const std::string before = Current();
      Press(press);
      ASSERT_TRUE(PumpUntil([&] { return Current() != before; })) << press << " " << Current();
    }
    ASSERT_TRUE(PumpUntil([&] { return Current() == road.state; })) << Current();
    if (road.waits) {
      ASSERT_TRUE(PumpUntil([&] { return Manager().GetViewHelper()->IsShown(); }));
    }
    Key(CKD_ZInputMng::kCancel);
    // The game-mode page leaves online play through the loading back to
    // the menus; every other page leads to one that answers.
    EXPECT_TRUE(PumpUntil([&] {
      return road.leaves ? Current() == road.leaves : Current() != road.state && Answers();
    })) << Current();
    EXPECT_EQ(Manager().GetStatsHelper()->GetQueued(), 0u);
  }
}

// Back from the lobby asks first; Yes leaves the session, and the pages'
// own Backs lead out through the creation page and the action menu to the
// game-mode menu.
TEST_F(OnlineFlowPages, LeavingTheLobbyGoesBackThroughThePagesItCameBy) {
  ASSERT_NO_FATAL_FAILURE(ToHostedLobby());
  Press("PCBTN_BACK");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "ConfirmLeaveLobbyDialog"; })) << Current();
  Post("BTN_CHOICE1");
  ASSERT_TRUE(ShowsPage("CreateCustomMatchPage", typeid(CKD_ZVOLCreateMatchParams))) << Current();
  EXPECT_EQ(Manager().GetSession(), nullptr);
  EXPECT_EQ(Manager().GetMatchMaker()->GetState(), NET::MM_STATE_IDLE);
  Press("PCBTN_BACK");
  ASSERT_TRUE(ShowsPage("ActionSelectionPage", typeid(CKD_ZVOLActionSel))) << Current();
  Press("PCBTN_BACK");
  ASSERT_TRUE(ShowsPage("GameModeSelectionPage", typeid(CKD_ZVOLGameModeSelection))) << Current();
}

// The championship's track page takes a player's clicks one after the
// other: a race's slot opens the track list, an entry closes it, the next
// slot opens it again. The button clicked next answers on every frame,
// whichever of the movie's two object trees the frame updates (a button
// enabled again in one tree only answered on every other frame).
TEST_F(OnlineFlowPages, TheTrackPageTakesOneClickAfterAnother) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_TrackMng* tracks = db->m_poTracks;
  tracks->Clear();
  tracks->m_poItems = DB::NewArray<CDB_Track>(3);
  tracks->m_uCount = 3;
  for (int i = 0; i < 3; ++i) tracks->m_poItems[i].m_oKey = SDB_Key(("T" + std::to_string(i)).c_str());
  db->m_poOptions->m_oChampRoom.m_aiCurrent[CKD_OLMatchOptions::WORD_RACES] = 2;
  ASSERT_NO_FATAL_FAILURE(ToGameModeMenu());
  Press("BTN_champ");
  ASSERT_TRUE(ShowsPage("ActionSelectionPage", typeid(CKD_ZVOLActionSel))) << Current();
  Press("BTN_opt00");
  ASSERT_TRUE(ShowsPage("CreateCustomMatchPage", typeid(CKD_ZVOLCreateMatchParams))) << Current();
  olDatabase.mode = 11;
  Press("PCBTN_CONFIRM");
  ASSERT_TRUE(ShowsPage("ChampTrackSelPage", typeid(CKD_ZVOLChampTrackSelection))) << Current();
  auto* page = static_cast<CKD_ZVOLChampTrackSelection*>(Page());
  ASSERT_EQ(page->GetRaceCount(), 2);
  const struct {
    const char* button;
    bool listOpen;
  } clicks[] = {{"BTN_00", true}, {"BTN_LIST_02", false}, {"BTN_01", true}, {"BTN_LIST_01", false}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.button);
    // Once the button answers, it answers on every frame.
    ASSERT_TRUE(PumpUntil([&] { return PressableButton(c.button) != nullptr; }));
    for (int frame = 0; frame < 4; ++frame) {
      EXPECT_NE(PressableButton(c.button), nullptr) << "frame " << frame;
      Pump();
    }
    CKD_ZNavigationObj* button = PressableButton(c.button);
    ASSERT_NE(button, nullptr);
    button->ChangeState(CKD_ZNavigationObj::kPressed);
    ASSERT_TRUE(PumpUntil([&] { return page->IsListOpen() == c.listOpen; }));
  }
  EXPECT_EQ(page->GetChosenTrack(0), SDB_Key("T2"));
  EXPECT_EQ(page->GetChosenTrack(1), SDB_Key("T1"));
}

}  // namespace
