// The game's whole flow graph walked by scripted event feeds against the
// faked neighbours: the start page into the main menu, the return from a
// race to the menu it belongs to, every mode group in and out, and the
// group registry the graph leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/tests/GraphWalk.h"
#include "libs/genericlib/CFSMGroup.h"

namespace {

using Walk = std::vector<std::string>;

class MenuGraphs : public flowtest::GraphWalk {
 protected:
  void TearDown() override {
    SetProfile(false);
    flowtest::GraphWalk::TearDown();
  }
  static void SetProfile(bool active) {
    if (CKD_ProfileMng* profiles = CKD_ProfileMng::Instance())
      if (CKD_Profile* profile = profiles->GetProfile(0)) profile->m_uActive = active ? 1 : 0;
  }
  // Boots to the start page with the box ready (no autosave notice).
  void ToStartPage() {
    Boot();
    Post("ZMODE_NORMAL");
    ASSERT_EQ(Current(), "ZStartView");
    Walked();
  }
  void ToMainPage() {
    ToStartPage();
    scene.resourcesReady = scene.boxReady = scene.boxLoaded = true;
    Post("BTN_start");
    ASSERT_EQ(Current(), "ZMainPage");
    Walked();
  }
};

TEST_F(MenuGraphs, TheWholeGraphRegistersEachGroupOnce) {
  struct SGroup {
    const char* name;
    const char* initial;
  };
  const SGroup kGroups[] = {
      {"GrpZMenuBefRace", "IsEndLoadingNeeded"}, {"GrpZOptions", "ZOptions"},
      {"GrpZQuickrace", "QuickStart"},           {"GrpZInstantRace", "TestMode"},
      {"GrpZTimeAttack", "InitSlot"},            {"GrpZWeekEnd", "TestIsLoading"},
      {"GrpZChampionship", "TestIsLoading"},     {"GrpZExtra", "StartLoading"},
      {"GrpZChallenge", "ZChallenge"},           {"GrpZTutorial", "TutStart"},
      {"BuildQuickRace", "LoadingStart"},        {"InRacePause", "InRaceOption"},
      {"InRaceOptions", "APause"},               {"GrpInRacePause", "AChoosePauseType"},
      {"InBoxRacePause", "InBoxOptions"},        {"InBoxRaceOptions", "InitBox"},
      {"GrpSaveTelemetry", "InitSlot"},          {"GrpDeleteTelemetry", "InitSlot"},
      {"GrpLoadTelemetry", "InitSlot"},          {"GrpSaveBikeMng", "InitSlot"},
      {"SetAutoSave", "InitSlots"},              {"GrpLoadWEData", "InitSlot"},
      {"GrpLoadCHData", "InitSlot"},             {"GrpLoadCHMng", "CHLoadSave"},
      {"GrpLoadWEMng", "WELoadSave"},            {"SettingsFirstLoad", "SettingsStart"},
      {"SettingsSaverCore", nullptr},            {"SettingsLoaderOSkipCore", nullptr},
      {"SettingsLoaderCore", nullptr},           {"SettingsDeleteSaver", "InitMC"},
      {"SettingsLoadSkipCore", nullptr},         {"GrpZOnline", "OnEnterLoading"},
      {"GrpOLOnEnterLoading", "LoadingStart"},   {"GrpOLOnExitLoading", "SkipAFrame"},
      {"GrpOLCustomizeOptions", "Init"},         {"BuildOnlineRace", "ResetOnlineError"},
      {"CheckAllSaveSpace", "CheckAllSaveSpace"},
  };
  Boot();
  CFSMGroupMng& groups = controller->GetGroupMng();
  for (const SGroup& group : kGroups) {
    SCOPED_TRACE(group.name);
    CFSMState* state = groups.GetGroup(group.name);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->m_poInitialSubState, nullptr);
    if (group.initial) {
      EXPECT_STREQ(state->m_poInitialSubState->GetName(), group.initial);
    }
  }
  EXPECT_EQ(groups.GetCount(), std::size(kGroups));

  // A builder called again wraps the same states and registers nothing.
  CFSMGroup* again = controller->BuildGrpZOptions();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_poInitialSubState, groups.GetGroup("GrpZOptions"));
  CFSMGroup* box = controller->BuildInBoxRacePause();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->m_poInitialSubState, groups.GetGroup("InBoxRacePause"));
  CFSMGroup* online = controller->BuildGrpZOnline();
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(online->m_poInitialSubState, groups.GetGroup("GrpZOnline"));
  EXPECT_EQ(groups.GetCount(), std::size(kGroups));
  // The graph's four global states, each reached by its own event, once.
  const struct {
    const char* event;
    const char* state;
  } kGlobals[] = {{"QGE", "QuitDialog"},
                  {"GLB_GO2MAIN", "ChangedProfile"},
                  {"OL_MAINERROR", "MainOnlineError"},
                  {"OL_GAMEERROR", "GameOnlineError"}};
  for (const auto& global : kGlobals) {
    SCOPED_TRACE(global.event);
    CFSMState* target = controller->GetGlobalState()->Resolve(global.event);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(controller->IsGlobalState(target));
    EXPECT_STREQ(target->GetName(), global.state);
  }
}

TEST_F(MenuGraphs, StartButtonLoadsTheProfileAndReachesTheMainPage) {
  Boot();
  EXPECT_EQ(Walked(), (Walk{"StartGame", "InitRPG_1a", "InitRPG_2a", "CheckAllSaveSpace", "AutoWarning", "StartGame2",
                            "ZSLegals", "ZSTavrigo", "ZSQuorvanti", "EndSplash", "ZSIntro", "ZStartLoading", "DumpDB",
                            "EndIntro", "IsEndLoadingNeeded", "ZEndLoading"}));
  Post("ZMODE_NORMAL");
  EXPECT_EQ(Walked(), (Walk{"TestReward", "TestRaceEnd", "ZStartView"}));
  EXPECT_EQ(StatePath(), "ZMenuBefRace/GrpZMenuBefRace/ZStartView");
  // The box is not ready: the autosave notice, then a second loading.
  Post("BTN_start");
  EXPECT_EQ(Walked(), (Walk{"ResetAllAndLoad", "InitSlots", "SettingsStart", "SettingsFailedEnd", "UninitSlots",
                            "ApplyDashboardGameSettings", "EndStartup", "ZLoadingViewAfterStart"}));
  Post("BTN_CHOICE1");
  Post("ZMODE_ONLYRNDR");
  Post("ZMODE_NORMAL");
  EXPECT_EQ(Walked(), (Walk{"AutoWarningEnd", "LoadingAfterStart", "EndLoadingToMainPage", "ZMainPage"}));
  EXPECT_EQ(StatePath(), "ZMenuBefRace/GrpZMenuBefRace/MenuBoxBgn/ZMainPage");
}

TEST_F(MenuGraphs, BackToMainWithAProfileSkipsTheReload) {
  ToStartPage();
  SetProfile(true);
  Post("BACK_TO_MAIN");
  EXPECT_EQ(Walked(), (Walk{"ZMainPage"}));
  Post("PCBTN_BACK");
  SetProfile(false);
  Post("BACK_TO_MAIN");
  EXPECT_EQ(Walked().at(1), "ResetAllAndLoad");
}

TEST_F(MenuGraphs, StartPageExitsAndAttractLeaveTheGroup) {
  ToStartPage();
  Post("ATTRACT");
  EXPECT_EQ(database.mode, 8);
  EXPECT_EQ(Walked(), (Walk{"StopMusic", "CreateQuickRace", "LoadingStart"}));
}

// The menus' group entered after a race: the loading's end, the rewards
// check and the race-end dispatch by game mode (saving disabled, so an
// autosave is one step).
TEST_F(MenuGraphs, TheFinishedRaceReturnsToTheMenuOfItsMode) {
  struct SCase {
    int32_t mode;
    Walk walk;
  };
  const SCase kCases[] = {
      {9, {"TestReward", "InitSlots", "TestRaceEnd", "QuickStart", "ZQuickrace"}},
      // Time attack without new awards: straight to its group, no autosave;
      // its disabled slot manager shows the page without any ghost step.
      {2, {"TestReward", "TestRaceEnd", "InitSlot", "ZTimeAttack"}},
      {3, {"TestReward", "InitSlots", "TestRaceEnd", "TestIsLoading", "ResetToNew", "ZWeekEnd"}},
      {6, {"TestReward", "TestRaceEnd", "ZChallenge"}},
      {7, {"TestReward", "InitSlots", "TestRaceEnd", "TutStart", "AutoSaveTrans", "ZTutorial"}},
      {8, {"TestReward", "TestRaceEnd", "ResetAttract", "ZStartView"}},
      {0, {"TestReward", "TestRaceEnd", "ZStartView"}},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.mode);
    TearDown();
    SetUp();
    Boot();
    DisableSaving();
    Walked();
    SetMode(c.mode);
    Post("ZMODE_NORMAL");
    EXPECT_EQ(Walked(), c.walk);
  }
}

TEST_F(MenuGraphs, AChampionshipEventEntersItsGroupWithoutTheLoadingEnd) {
  SetMode(4);
  Boot();
  Walk walk = Walked();
  auto entry = std::find(walk.begin(), walk.end(), "IsEndLoadingNeeded");
  ASSERT_NE(entry, walk.end());
  ASSERT_NE(entry + 1, walk.end());
  EXPECT_EQ(entry[1], "TestIsLoading");
  EXPECT_EQ(std::find(walk.begin(), walk.end(), "ZEndLoading"), walk.end());
}

// Every mode group from the single-player menu, its options page and back:
// the options group is one set of states under each wrapper.
TEST_F(MenuGraphs, EachModeGroupOpensItsOptionsAndReturns) {
  struct SCase {
    const char* button;
    const char* page;
    Walk back;  // the states passed on the way back
  };
  const SCase kCases[] = {
      {"BTN_quickrace", "ZQuickrace", {"ZQuickrace"}},
      {"BTN_challenge", "ZChallenge", {"ZChallenge"}},
      // The time attack sets its slot manager up again first.
      {"BTN_time_attack", "ZTimeAttack", {"InitExitingOpt", "ZTimeAttack"}},
      // Weekend and championship first try to load their saved game.
      {"BTN_weekend", "ZWeekEnd", {"ZWeekEnd"}},
      {"BTN_champ", "ZChampionship", {"ZChampionship"}},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.button);
    TearDown();
    SetUp();
    ToMainPage();
    DisableSaving();
    Post("BTN_singlep");
    Post(c.button);
    PlayLabel();  // the load group's page label
    ASSERT_EQ(Current(), c.page);
    Post("PCBTN_EXTRA1");
    EXPECT_NE(StatePath().find("/GrpZOptions/ZOptions"), std::string::npos) << StatePath();
    Walked();
    Post("PCBTN_BACK");
    EXPECT_EQ(Walked(), c.back);
    // And out of the group to the single-player menu.
    Post("PCBTN_BACK");
    PlayLabel();  // the challenge's autosave label
    EXPECT_EQ(Current(), "ZSinglePlayer");
  }
}

TEST_F(MenuGraphs, MainPageOpensOptionsExtrasTutorialAndRefusesTheLogin) {
  ToMainPage();
  DisableSaving();
  Post("BTN_option");
  EXPECT_EQ(Walked(), (Walk{"CamAnimToOption", "ZOptions"}));
  Post("END_RACE");  // leaves the options as their back button does
  EXPECT_EQ(Walked(), (Walk{"CamAnimBackToMainMenu", "ZMainPage"}));
  Post("BTN_extra");
  Post("ZMODE_ONLYRNDR");
  Post("ZMODE_NORMAL");
  EXPECT_EQ(Walked(), (Walk{"CamAnimToExtra", "StartLoading", "LibLoading", "EndLoading", "ZExtra"}));
  Post("SHOW");
  Post("VIEW_PICTURE");
  Post("TIME_ELAPSED");
  Post("VIEW_VIDEO");
  Post("PROCEED");
  Post("PCBTN_BACK");
  EXPECT_EQ(Walked(), (Walk{"ZExtraList", "PictureViewer", "ZExtraList", "FMVViewer", "ZExtraList", "ZExtra"}));
  Post("PCBTN_BACK");
  EXPECT_EQ(Walked(), (Walk{"CamAnimBackToMainMenu", "ZMainPage"}));
  // No online play yet: the login check answers at once with its error,
  // which the main page's view hands back.
  Post("BTN_multip");
  EXPECT_EQ(Current(), "ZMainPage");
  auto* page = dynamic_cast<CKD_GDController::COpenPlyx*>(controller->GetCurrentState());
  ASSERT_NE(page, nullptr);
  ASSERT_STREQ(page->GetNotifiedEvent(), "LOGIN_ERROR");
  Post(page->GetNotifiedEvent());
  EXPECT_EQ(Current(), "OnlineError");
  EXPECT_NE(StatePath().find("ZMainPage/OnlineError"), std::string::npos) << StatePath();
  Post("BTN_CHOICE1");
  EXPECT_EQ(Current(), "ZMainPage");
  Post("BTN_tutorial");
  EXPECT_EQ(Current(), "ZTutorial");
  Post("BTN_row3");
  EXPECT_EQ(Current(), "LoadingStart");
}

// The centre-screen page opens over the options (their page stays loaded)
// and both its buttons come back to them.
TEST_F(MenuGraphs, TheOptionsOpenTheCentreScreenOverThemAndComeBack) {
  ToMainPage();
  DisableSaving();
  Post("BTN_option");
  ASSERT_EQ(Current(), "ZOptions");
  for (const char* leave : {"PCBTN_CONFIRM", "PCBTN_BACK"}) {
    SCOPED_TRACE(leave);
    Walked();
    const size_t mark = fakes.log.calls.size();
    Post("CENTER_SCREEN");
    EXPECT_EQ(Walked(), (Walk{"ZCenterScreen"}));
    EXPECT_NE(StatePath().find("ZOptions/ZCenterScreen"), std::string::npos) << StatePath();
    Post(leave);
    EXPECT_EQ(Current(), "ZOptions");
    const std::vector<std::string> calls = CallsSince(mark);
    const auto loads = [&](const char* page) {
      return std::count_if(calls.begin(), calls.end(),
                           [&](const std::string& c) { return c.rfind(std::string("Menu.LoadPage ") + page, 0) == 0; });
    };
    EXPECT_EQ(loads("Menu\\center_screen.mwf"), 1) << ::testing::PrintToString(calls);
    EXPECT_EQ(loads("Menu\\options_PC.mwf"), 0) << ::testing::PrintToString(calls);
  }
  Post("PCBTN_BACK");
  EXPECT_EQ(Current(), "ZMainPage");
}

TEST_F(MenuGraphs, SavedWeekendAndChampionshipSkipTheCameraAnimation) {
  ToMainPage();
  DisableSaving();
  Post("BTN_singlep");
  Post("BTN_weekend");
  // Saving is off: the load group leaves at once, queuing the page's label.
  EXPECT_EQ(dialogs.pendingLabel, "GOTO_WEEKEND");
  Walked();
  PlayLabel();
  EXPECT_EQ(Walked().front(), "CamAnimToWeekEnd");
  EXPECT_EQ(Current(), "ZWeekEnd");
  Post("PCBTN_BACK");
  ASSERT_EQ(Current(), "ZSinglePlayer");
  controller->GetSavingSupport()->SetSavedGameChosen(true);
  Walked();
  Post("GOTO_CHAMP");
  Walk walk = Walked();
  EXPECT_EQ(std::find(walk.begin(), walk.end(), "CamAnimToChampionship"), walk.end());
  EXPECT_EQ(walk.at(0), "TestIsLoading");
  // The slot page opened to load takes the choice: the group entered again
  // after the race starts anew.
  EXPECT_NE(std::find(walk.begin(), walk.end(), "SetSMToLoad"), walk.end());
  EXPECT_FALSE(controller->GetSavingSupport()->IsSavedGameChosen());
}

TEST_F(MenuGraphs, ChallengeListsShareOneMovieWithTheirOwnArgument) {
  ToMainPage();
  DisableSaving();
  Post("BTN_singlep");
  Post("BTN_challenge");
  for (const char* list : {"BTN_time", "BTN_special", "BTN_scenario1", "BTN_scenario2"}) {
    SCOPED_TRACE(list);
    const size_t mark = fakes.log.calls.size();
    Post(list);
    EXPECT_EQ(fakes.log.Count(std::string("Menu.LoadPage Menu\\challenge_sel_test.mwf \"") + list + "\""), 1)
        << ::testing::PrintToString(CallsSince(mark));
    Post("PCBTN_BACK");
  }
  Post("BTN_scenario2");
  Post("BTN_row6");
  EXPECT_EQ(Current(), "LoadingStart");
}

// A label refused while another is pending leaves the event unanswered:
// the transition that carries it is not taken.
TEST_F(MenuGraphs, ARefusedLabelLeavesTheEventUnanswered) {
  ToMainPage();
  DisableSaving();
  Post("BTN_singlep");
  dialogs.pendingLabel = "OTHER";
  Post("BTN_weekend");
  EXPECT_EQ(Current(), "InitSlot");  // its exit went unanswered
  EXPECT_EQ(dialogs.pendingLabel, "OTHER");
  EXPECT_NE(StatePath().find("TryToLoadWeData"), std::string::npos) << StatePath();
}

}  // namespace
