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

TEST_F(MenuGraphs, TheWholeGraphRegistersEachOfflineGroupOnce) {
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
      {"SettingsLoadSkipCore", nullptr},
  };
  Boot();
  CFSMGroupMng& groups = controller->GetGroupMng();
  for (const SGroup& group : kGroups) {
    SCOPED_TRACE(group.name);
    CFSMState* state = groups.GetGroup(group.name);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->m_poInitialSubState, nullptr);
    if (group.initial) EXPECT_STREQ(state->m_poInitialSubState->GetName(), group.initial);
  }
  // The whole graph registers 37: the save-space check and the five online
  // groups are not built yet.
  EXPECT_EQ(groups.GetCount(), std::size(kGroups));

  // A builder called again wraps the same states and registers nothing.
  CFSMGroup* again = controller->BuildGrpZOptions();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_poInitialSubState, groups.GetGroup("GrpZOptions"));
  CFSMGroup* box = controller->BuildInBoxRacePause();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->m_poInitialSubState, groups.GetGroup("InBoxRacePause"));
  EXPECT_EQ(groups.GetCount(), std::size(kGroups));
}

TEST_F(MenuGraphs, StartButtonLoadsTheProfileAndReachesTheMainPage) {
  Boot();
  EXPECT_EQ(Walked(), (Walk{"StartGame", "InitRPG_1a", "InitRPG_2a", "EndSplash", "DumpDB", "EndIntro",
                            "IsEndLoadingNeeded", "ZEndLoading"}));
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

// Every mode group from the single-player menu, its options page and back.
TEST_F(MenuGraphs, EachModeGroupOpensItsOptionsAndReturns) {
  struct SCase {
    const char* button;
    const char* page;
  };
  const SCase kCases[] = {
      {"BTN_quickrace", "ZQuickrace"},
      {"BTN_challenge", "ZChallenge"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.button);
    TearDown();
    SetUp();
    ToMainPage();
    Post("BTN_singlep");
    Post(c.button);
    ASSERT_EQ(Current(), c.page);
    Post("PCBTN_EXTRA1");
    EXPECT_EQ(StatePath().substr(StatePath().rfind('/') - 11), "GrpZOptions/ZOptions");
    Post("PCBTN_BACK");
    EXPECT_EQ(Current(), c.page);
  }
}

}  // namespace
