// The online flow's race-side pages opened and walked through the flow on
// the game's own movies (the fixture's header says what is real): the
// online starting grid over the online race, the results page it gives way
// to, the championship's qualifying with its overprint and results, the
// championship's standings after the race (the riders' and the teams') and
// in its pit box with the qualifying's times, the customise page's race
// options and the team championship's lobby.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "gamelib/online/screens/ZVOLEndQualify.h"
#include "gamelib/online/screens/ZVOLEndRace.h"
#include "gamelib/online/screens/OLOverprint.h"
#include "gamelib/online/screens/ZVOLStartingGrid.h"
#include "gamelib/hud/overprints/CKD_ZVGOQualifications.h"
#include "gamelib/hud/overprints/CKD_ZVGOQuickRace.h"
#include "gamelib/hud/pages/CVOS_ZVGOStopStart.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/shell/tests/OnlineFlowPagesFixture.h"

namespace {

class OnlineFlowRacePages : public flowtest::OnlinePagesWalk {
 protected:
  // The race's page is the online grid over the real online race.
  ZVOLStartingGrid* Grid() {
    if (!ShowsPage("Game", typeid(ZVOLStartingGrid))) return nullptr;
    return static_cast<ZVOLStartingGrid*>(Page());
  }
  // The race (or the qualifying) is over: the start page's overprint
  // gives way to the results page of that kind, on its movie.
  template <class TResults = ZVOLEndRace>
  TResults* RaceOver(CKD_GameMain* start, int32_t* movieId, std::string* file = nullptr) {
    pagesRace.online->NotifyListeners(200, 0);
    const bool swapped = PumpUntil([&] {
      CKD_ZView* view = ViewOf(start->GetOverprintId(0));
      return view && typeid(*view) == typeid(TResults);
    });
    *movieId = start->GetOverprintId(0);
    CKD_ZView* view = swapped ? ViewOf(*movieId) : nullptr;
    if (file && view) *file = view->GetFlashFile()->GetFileName();
    return static_cast<TResults*>(view);
  }
  // From the game-mode menu's entry through the creation and track pages
  // to the championship's own lobby, hosted; another copy joins it (three
  // more, in two teams, a team championship).
  void ToHostedChampionship(const char* entry, const std::type_info& lobby, bool team = false) {
    ASSERT_NO_FATAL_FAILURE(ToGameModeMenu());
    Press(entry);
    ASSERT_TRUE(ShowsPage("ActionSelectionPage", typeid(CKD_ZVOLActionSel))) << Current();
    Press("BTN_opt00");
    ASSERT_TRUE(ShowsPage("CreateCustomMatchPage", typeid(CKD_ZVOLCreateMatchParams))) << Current();
    olDatabase.mode = 11;
    Press("PCBTN_CONFIRM");
    ASSERT_TRUE(ShowsPage("ChampTrackSelPage", typeid(CKD_ZVOLChampTrackSelection))) << Current();
    Press("BTN_start");
    ASSERT_TRUE(ShowsPage("LobbyPage", lobby)) << Current();
    ASSERT_TRUE(PumpUntil([&] {
      return Manager().GetSession() && Manager().GetMatchMaker()->GetState() == NET::MM_STATE_LOBBY;
    }));
    ASSERT_NO_FATAL_FAILURE(GuestJoins(ONLINE::GAMEMODE_OL_CHAMPIONSHIP, team ? 1 : 0));
    if (team) {
      ASSERT_NO_FATAL_FAILURE(TeamsOfFour());
    }
  }
  // A championship's session opens from its pit box: out on the track.
  void FromTheBoxToTheTrack() {
    ASSERT_NE(StatePath().find("Game/PauseInBox/InBoxRacePause/"), std::string::npos) << StatePath();
    PlayLabel();  // the box's autosave (saving is off)
    Post("BTN_race");
    Post("CHANGE_SCENE");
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
  EXPECT_EQ(m_poMenu->pages.back(), "Menu\\ol_starting_grid.mwf");
  CKD_ZView* overprint = ViewOf(grid->GetOverprintId(0));
  ASSERT_NE(overprint, nullptr) << "the race's overprint";
  EXPECT_EQ(typeid(*overprint), typeid(CKD_ZVGOQuickRace));
  EXPECT_STREQ(overprint->GetFlashFile()->GetFileName(), "Menu\\ol_sc_overprint_qr.mwf");
  ASSERT_NE(Manager().GetOverprint(), nullptr);
  EXPECT_TRUE(Manager().GetOverprint()->IsEnabled()) << "the online overprint over the race";

  int32_t results = 0;
  std::string file;
  ZVOLEndRace* page = RaceOver(grid, &results, &file);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(file, "Menu\\race_result_mp_qr.mwf");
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
  ASSERT_NO_FATAL_FAILURE(ToHostedChampionship("BTN_champ", typeid(CKD_ZVOLLobbyStd)));
  ASSERT_NO_FATAL_FAILURE(ToRaceFromLobby());
  ASSERT_NO_FATAL_FAILURE(FromTheBoxToTheTrack());
  ZVOLStartingGrid* grid = Grid();
  ASSERT_NE(grid, nullptr) << Current();

  int32_t results = 0;
  ZVOLEndRace* page = RaceOver(grid, &results);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsFinal()) << "a championship's results are final at once";
  PressOn(results, "PCBTN_CONFIRM");
  ASSERT_TRUE(ShowsPage("ChampionshipResults", typeid(ZVOLChampResultAfterRace))) << Current();
  EXPECT_EQ(m_poMenu->pages.back(), "Menu\\mp_stats_champ_result.mwf");
  EXPECT_FALSE(static_cast<ZVOLChampResultAfterRace*>(Page())->ShowsTeams());
  Walked();
  Press("PCBTN_CONFIRM");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingFromRaceStart"; })) << Current();
  const std::vector<std::string> walk = Walked();
  EXPECT_EQ(walk.front(), "ProcessChampionshipEndRace") << testing::PrintToString(walk);
}

// A team championship has its own lobby, reached through the track choice;
// its race ends on the team results, then the teams' standings after the
// race, on the team movies.
TEST_F(OnlineFlowRacePages, ATeamChampionshipsRaceEndsOnTheTeamsStandings) {
  ASSERT_NO_FATAL_FAILURE(ToHostedChampionship("BTN_team_champ", typeid(CKD_ZVOLLobbyBase), true));
  EXPECT_EQ(m_poMenu->pages.back(), "Menu\\mp_teamchamp_lobby.mwf");
  olDatabase.team = true;
  ASSERT_NO_FATAL_FAILURE(ToRaceFromLobby());
  ASSERT_NO_FATAL_FAILURE(FromTheBoxToTheTrack());
  ZVOLStartingGrid* grid = Grid();
  ASSERT_NE(grid, nullptr) << Current();

  int32_t results = 0;
  std::string file;
  ZVOLEndRace* page = RaceOver(grid, &results, &file);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(file, "Menu\\race_result_mp_team_qr.mwf");
  EXPECT_TRUE(page->IsFinal());
  PressOn(results, "PCBTN_CONFIRM");
  ASSERT_TRUE(ShowsPage("TeamChampionshipResults", typeid(ZVOLChampResultAfterRace))) << Current();
  EXPECT_EQ(m_poMenu->pages.back(), "Menu\\mp_stats_champ_team_result.mwf");
  EXPECT_TRUE(static_cast<ZVOLChampResultAfterRace*>(Page())->ShowsTeams());
  Walked();
  Press("PCBTN_CONFIRM");
  ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingFromRaceStart"; })) << Current();
  const std::vector<std::string> walk = Walked();
  EXPECT_EQ(walk.front(), "ProcessChampionshipEndRace") << testing::PrintToString(walk);
}

// A championship's qualifying starts standing, under the qualifying's
// overprint; at its end the qualifying's results (the team page in a team
// championship), final at once, whose confirm ends the session through the
// championship and goes on to the event's race, from the online grid.
TEST_F(OnlineFlowRacePages, AChampionshipsQualifyingEndsOnItsResultsAndGoesOnToTheRace) {
  struct SCase {
    const char* entry;  // the game-mode menu's
    const std::type_info& lobby;
    bool team;
    const char* results;
  };
  const SCase kCases[] = {
      {"BTN_champ", typeid(CKD_ZVOLLobbyStd), false, "Menu\\race_result_mp_qual.mwf"},
      {"BTN_team_champ", typeid(CKD_ZVOLLobbyBase), true, "Menu\\race_result_mp_team.mwf"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.results);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(ToHostedChampionship(c.entry, c.lobby, c.team));
    olDatabase.team = c.team;
    olDatabase.onlineKind = 3;
    olDatabase.qualifying = true;
    ASSERT_NO_FATAL_FAILURE(ToRaceFromLobby());
    ASSERT_NO_FATAL_FAILURE(FromTheBoxToTheTrack());
    ASSERT_TRUE(ShowsPage("Game", typeid(CVOS_ZVGOStopStart))) << Current();
    auto* start = static_cast<CKD_GameMain*>(Page());
    CKD_ZView* overprint = ViewOf(start->GetOverprintId(0));
    ASSERT_NE(overprint, nullptr) << "the qualifying's overprint";
    EXPECT_EQ(typeid(*overprint), typeid(CKD_ZVGOQualifications));
    EXPECT_STREQ(overprint->GetFlashFile()->GetFileName(), "Menu\\ol_sc_overprint_qual.mwf");

    int32_t results = 0;
    std::string file;
    ZVOLEndQualify* page = RaceOver<ZVOLEndQualify>(start, &results, &file);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(file, c.results);
    EXPECT_TRUE(page->IsFinal()) << "a championship's results are final at once";

    // The championship moved on to the event's race.
    olDatabase.onlineKind = 10;
    olDatabase.qualifying = false;
    olDatabase.hasChampionship = true;
    olDatabase.championship.m_bActive = true;
    olDatabase.championship.m_iRaceCount = 2;
    olDatabase.championship.m_iEventCount = 2;
    olDatabase.championship.m_iSession = 10;
    olDatabase.championship.m_bEventQualifying = true;
    Walked();
    PressOn(results, "PCBTN_CONFIRM");
    ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingToRaceStart"; })) << Current();
    const std::vector<std::string> walk = Walked();
    EXPECT_EQ(walk.front(), "ProcessChampionshipEndRace") << testing::PrintToString(walk);
    EXPECT_NE(std::find(walk.begin(), walk.end(), "OnlineSessionGotoRace"), walk.end())
        << testing::PrintToString(walk);
    Post("ZMODE_ONLYRNDR");
    Post("ZMODE_NORMAL");
    ASSERT_NO_FATAL_FAILURE(FromTheBoxToTheTrack());
    EXPECT_NE(Grid(), nullptr) << Current();
  }
}

// A championship's pit box shows the qualifying's times and the
// standings on the online pages.
TEST_F(OnlineFlowRacePages, TheChampionshipsPitBoxOpensItsTimesAndStandings) {
  struct SCase {
    bool team;
    const char* times;  // the qualifying's times page
  };
  const SCase kCases[] = {{false, "Menu\\mp_stats_session_result.mwf"},
                          {true, "Menu\\mp_stats_session_team_result.mwf"}};
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.times);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(ToHostedLobby());
    ASSERT_NO_FATAL_FAILURE(GuestJoins());
    olDatabase.mode = 11;  // the flow's championship (the match itself is a quick race)
    olDatabase.team = c.team;
    ASSERT_NO_FATAL_FAILURE(ToRaceFromLobby());
    PlayLabel();  // the box's autosave (saving is off)
    ASSERT_NE(StatePath().find("Game/PauseInBox/InBoxRacePause/"), std::string::npos) << StatePath();
    Post("BTN_track");
    Post("BTN_stats");
    ASSERT_EQ(Current(), "BoxChampStats");
    Post("BTN_result_ses");
    ASSERT_TRUE(ShowsPage("BoxWeekendRanking", typeid(CKD_ZVOLQualifyPitView))) << Current();
    EXPECT_EQ(m_poMenu->pages.back(), c.times);
    Press("PCBTN_BACK");
    ASSERT_TRUE(PumpUntil([&] { return Current() == "BoxChampStats"; })) << Current();
    Post("BTN_result_cham");
    ASSERT_TRUE(ShowsPage("BoxChampStandings", typeid(ZVOLChampResults))) << Current();
    Press("PCBTN_BACK");
    EXPECT_TRUE(PumpUntil([&] { return Current() == "BoxChampStats"; })) << Current();
  }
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

}  // namespace
