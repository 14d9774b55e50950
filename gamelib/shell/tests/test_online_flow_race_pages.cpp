// The online flow's race-side pages opened and walked through the flow on
// the game's own movies (the fixture's header says what is real): the
// online starting grid over the online race, the results page it gives way
// to, the championship's standings after the race and in its pit box with
// the qualifying's times, the customise page's race options and the team
// championship's lobby.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "gamelib/online/screens/CKD_ZVOLActionSel.h"
#include "gamelib/online/screens/CKD_ZVOLChampTrackSelection.h"
#include "gamelib/online/screens/CKD_ZVOLCreateMatchParams.h"
#include "gamelib/online/screens/CKD_ZVOLHostCustomize.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyBase.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyStd.h"
#include "gamelib/online/screens/CKD_ZVOLQualifyPitView.h"
#include "gamelib/online/screens/CKD_ZVOLRaceOptions.h"
#include "gamelib/online/screens/ZVOLChampResultAfterRace.h"
#include "gamelib/online/screens/ZVOLChampResults.h"
#include "gamelib/online/screens/ZVOLEndRace.h"
#include "gamelib/online/screens/ZVOLStartingGrid.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/shell/tests/OnlineFlowPagesFixture.h"

namespace {

class OnlineFlowRacePages : public flowtest::OnlinePagesWalk {
 protected:
  // The screen of the movie the player shows from that file, the one
  // loaded last when there are more.
  CKD_ZView* ViewOfMovie(const char* file) {
    CKD_ZView* found = nullptr;
    for (int32_t id = 1; id < 512; ++id) {
      CKD_ZView* view = ViewOf(id);
      CKD_ZFlashFile* movie = view ? view->GetFlashFile() : nullptr;
      if (movie && std::string(movie->GetFileName()) == file) found = view;
    }
    return found;
  }
  // The race's page is the online grid over the real online race.
  ZVOLStartingGrid* Grid() {
    if (!ShowsPage("Game", typeid(ZVOLStartingGrid))) return nullptr;
    return static_cast<ZVOLStartingGrid*>(Page());
  }
  // The race is over: the grid's overprint gives way to the results page.
  ZVOLEndRace* RaceOver(ZVOLStartingGrid* grid, int32_t* movieId) {
    pagesRace.online->NotifyListeners(200, 0);
    const bool swapped = PumpUntil([&] {
      CKD_ZView* view = ViewOf(grid->GetOverprintId(0));
      return view && typeid(*view) == typeid(ZVOLEndRace);
    });
    *movieId = grid->GetOverprintId(0);
    return swapped ? static_cast<ZVOLEndRace*>(ViewOf(*movieId)) : nullptr;
  }
  // Both machines end the game; the guest leaves its results.
  void BothEndTheGame() {
    Manager().GetSession()->EndGame();
    other->Session()->EndGame();
    ASSERT_TRUE(PumpUntil([&] {
      return Manager().GetMatchMaker()->GetState() == NET::MM_STATE_ENDED &&
             other->MM().GetState() == NET::MM_STATE_ENDED;
    }));
    other->Session()->LeaveResults();
  }
};

// The race starts from the online grid (a line of two riders, the online
// overprint over it); at its end the results page: its confirm before the
// results are final asks before leaving the match, after it leaves the
// race, and the match's lobby comes back.
TEST_F(OnlineFlowRacePages, TheRaceRunsFromTheOnlineGridToItsResultsAndBackToTheLobby) {
  ASSERT_NO_FATAL_FAILURE(ToHostedRace());
  ASSERT_NE(pagesRace.online, nullptr);
  ZVOLStartingGrid* grid = Grid();
  ASSERT_NE(grid, nullptr) << Current();
  EXPECT_EQ(grid->Model().GetLast(), 1);
  EXPECT_NE(ViewOf(grid->GetOverprintId(0)), nullptr) << "the online overprint";

  int32_t results = 0;
  ZVOLEndRace* page = RaceOver(grid, &results);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->IsFinal());
  PressOn(results, "PCBTN_CONFIRM");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "OnlineConfirmLeaveDialog"; })) << Current();
  Post("BTN_CHOICE2");
  ASSERT_EQ(Current(), "Game");

  // The race's manager has the final standings.
  pagesRace.online->GetManager()->NotifyListeners(CNetOnlineRaceMng::NOTIFY_OVER, 0);
  EXPECT_TRUE(page->IsFinal());
  ASSERT_NO_FATAL_FAILURE(BothEndTheGame());
  Walked();
  PressOn(results, "PCBTN_CONFIRM");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingFromRaceStart"; })) << Current();
  const std::vector<std::string> walk = Walked();
  EXPECT_EQ(walk.front(), "QuitTheRace") << testing::PrintToString(walk);
  Post("ZMODE_ONLYRNDR");
  Frame();
  Post("ZMODE_NORMAL");
  ASSERT_TRUE(ShowsPage("LobbyPage", typeid(CKD_ZVOLLobbyStd))) << Current();
  EXPECT_EQ(pagesRace.online, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return Manager().GetMatchMaker()->GetState() == NET::MM_STATE_LOBBY; }));
}

// A championship: created with its track choice, its race opens from the
// pit box; the results lead to the standings after the race, whose leaving
// is the championship's end of the race.
TEST_F(OnlineFlowRacePages, AChampionshipsRaceEndsOnItsStandings) {
  ASSERT_NO_FATAL_FAILURE(ToGameModeMenu());
  Press("BTN_champ");
  ASSERT_TRUE(ShowsPage("ActionSelectionPage", typeid(CKD_ZVOLActionSel))) << Current();
  Press("BTN_opt00");
  ASSERT_TRUE(ShowsPage("CreateCustomMatchPage", typeid(CKD_ZVOLCreateMatchParams))) << Current();
  olDatabase.mode = 11;
  Press("PCBTN_CONFIRM");
  ASSERT_TRUE(ShowsPage("ChampTrackSelPage", typeid(CKD_ZVOLChampTrackSelection))) << Current();
  Press("BTN_start");
  ASSERT_TRUE(ShowsPage("LobbyPage", typeid(CKD_ZVOLLobbyStd))) << Current();
  ASSERT_TRUE(PumpUntil([&] {
    return Manager().GetSession() && Manager().GetMatchMaker()->GetState() == NET::MM_STATE_LOBBY;
  }));
  ASSERT_NO_FATAL_FAILURE(GuestJoins(ONLINE::GAMEMODE_OL_CHAMPIONSHIP));
  ASSERT_NO_FATAL_FAILURE(ToRaceFromLobby());
  ASSERT_NE(StatePath().find("Game/PauseInBox/InBoxRacePause/"), std::string::npos) << StatePath();
  PlayLabel();
  Post("BTN_race");
  Post("CHANGE_SCENE");
  ZVOLStartingGrid* grid = Grid();
  ASSERT_NE(grid, nullptr) << Current();

  int32_t results = 0;
  ZVOLEndRace* page = RaceOver(grid, &results);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsFinal()) << "a championship's results are final at once";
  PressOn(results, "PCBTN_CONFIRM");
  ASSERT_TRUE(ShowsPage("ChampionshipResults", typeid(ZVOLChampResultAfterRace))) << Current();
  Walked();
  Press("PCBTN_CONFIRM");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingFromRaceStart"; })) << Current();
  const std::vector<std::string> walk = Walked();
  EXPECT_EQ(walk.front(), "ProcessChampionshipEndRace") << testing::PrintToString(walk);
}

// A championship's pit box shows the qualifying's times and the
// standings on the online pages.
TEST_F(OnlineFlowRacePages, TheChampionshipsPitBoxOpensItsTimesAndStandings) {
  ASSERT_NO_FATAL_FAILURE(ToHostedLobby());
  ASSERT_NO_FATAL_FAILURE(GuestJoins());
  olDatabase.mode = 11;  // the flow's championship (the match itself is a quick race)
  ASSERT_NO_FATAL_FAILURE(ToRaceFromLobby());
  PlayLabel();  // the box's autosave (saving is off)
  ASSERT_NE(StatePath().find("Game/PauseInBox/InBoxRacePause/"), std::string::npos) << StatePath();
  Post("BTN_track");
  Post("BTN_stats");
  ASSERT_EQ(Current(), "BoxChampStats");
  Post("BTN_result_ses");
  ASSERT_TRUE(ShowsPage("BoxWeekendRanking", typeid(CKD_ZVOLQualifyPitView))) << Current();
  Press("PCBTN_BACK");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "BoxChampStats"; })) << Current();
  Post("BTN_result_cham");
  ASSERT_TRUE(ShowsPage("BoxChampStandings", typeid(ZVOLChampResults))) << Current();
  Press("PCBTN_BACK");
  EXPECT_TRUE(PumpUntil([&] { return Current() == "BoxChampStats"; })) << Current();
}

// The host's customise page opens the race options on their own movie
// when the match left its options open.
TEST_F(OnlineFlowRacePages, TheHostsCustomisePageOpensTheRaceOptions) {
  ASSERT_NO_FATAL_FAILURE(ToHostedLobby());
  Press("PCBTN_extra1");
  ASSERT_TRUE(ShowsPage("BikeSaveView", typeid(CKD_ZVOLHostCustomize))) << Current();
  auto* customise = static_cast<CKD_ZVOLHostCustomize*>(Page());
  ASSERT_TRUE(customise->HasTabPage(CKD_ZVOLCustomizeBase::kOptionsTab));
  Press("BTN_opt04");
  ASSERT_TRUE(PumpUntil([&] {
    CKD_ZView* view = ViewOfMovie("Menu\\mp_option.mwf");
    return view && typeid(*view) == typeid(CKD_ZVOLRaceOptions);
  }));
  Press("PCBTN_BACK");
  ASSERT_TRUE(ShowsPage("LobbyPage", typeid(CKD_ZVOLLobbyStd))) << Current();
}

// A team championship has its own lobby, reached through the track choice.
TEST_F(OnlineFlowRacePages, ATeamChampionshipOpensTheTeamLobby) {
  ASSERT_NO_FATAL_FAILURE(ToGameModeMenu());
  Press("BTN_team_champ");
  ASSERT_TRUE(ShowsPage("ActionSelectionPage", typeid(CKD_ZVOLActionSel))) << Current();
  Press("BTN_opt00");
  ASSERT_TRUE(ShowsPage("CreateCustomMatchPage", typeid(CKD_ZVOLCreateMatchParams))) << Current();
  olDatabase.mode = 11;
  Press("PCBTN_CONFIRM");
  ASSERT_TRUE(ShowsPage("ChampTrackSelPage", typeid(CKD_ZVOLChampTrackSelection))) << Current();
  Press("BTN_start");
  ASSERT_TRUE(ShowsPage("LobbyPage", typeid(CKD_ZVOLLobbyBase))) << Current();
  EXPECT_EQ(m_poMenu->pages.back(), "Menu\\mp_teamchamp_lobby.mwf");
}

}  // namespace
