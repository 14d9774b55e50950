// The root of the game flow walked against the faked neighbours: the
// start-up's save-space check, the quit dialog over whatever state the flow
// is in, the way back to the main menu after a profile change, and the
// resource states that hold from the menus through a race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/tests/GraphWalk.h"

namespace {

using Walk = std::vector<std::string>;

class RootGraph : public flowtest::GraphWalk {
 protected:
  // From the main page through the instant start into the running race.
  void ToRace() {
    ASSERT_NO_FATAL_FAILURE(BootToMainPage());
    Post("BTN_singlep");
    Post("BTN_action");
    Post("ZMODE_ONLYRNDR");
    Frame();
    SetMode(9);
    Post("ZMODE_NORMAL");
    ASSERT_EQ(Current(), "StartingGrid");
    Post("PROCEED");
    ASSERT_EQ(Current(), "Game");
    Walked();
  }
  static std::string MessageOf(CFSMState* state) {
    auto* dialog = dynamic_cast<CZDialog*>(state);
    return dialog ? flowtest::DialogTextOf(*dialog->GetMessage()) : std::string();
  }
};

TEST_F(RootGraph, TheStartWaitsForRoomForEverySaveAndShowsWhatIsMissing) {
  CKD_PCMemDeviceHD::Instance().OverrideFreeBytes(16.0);
  controller->Init();
  Settle();
  EXPECT_EQ(Walked(), (Walk{"StartGame", "InitRPG_1a", "InitRPG_2a", "CheckAllSaveSpace", "NotEnoughtSpace"}));
  const uint32_t missing = controller->GetSavingSupport()->IsSettingsSaveable();
  ASSERT_GT(missing, 0u);
  EXPECT_NE(MessageOf(controller->GetCurrentState()).find(" " + std::to_string(missing)), std::string::npos)
      << MessageOf(controller->GetCurrentState());
  // Confirming with the room still missing checks again and asks again.
  Post("BTN_CHOICE1");
  EXPECT_EQ(Walked(), (Walk{"CheckAllSaveSpace", "NotEnoughtSpace"}));
  // With room the start-up goes on to the legal notice.
  CKD_PCMemDeviceHD::Instance().OverrideFreeBytes(1e9);
  Post("BTN_CHOICE1");
  EXPECT_EQ(Walked(), (Walk{"CheckAllSaveSpace", "AutoWarning", "StartGame2", "ZSLegals"}));
  EXPECT_EQ(FullStatePath(), "PLYXPreLoad/ZSLegals");
}

// Neither a save folder that takes no files nor a disk that stays full may
// hold the start-up for ever: each dialog retries, or goes on with every
// kind of save turned off. A folder that takes no files keeps saving off
// through the start page, which goes on to the main menu (each autosave
// would fail and say so); a full disk gets it back there, room having
// perhaps been made, and the profile's load asks about the disk again.
TEST_F(RootGraph, TheStartGoesOnWithoutSavingWhenThePlayerSaysSo) {
  struct SCase {
    const char* name;
    bool unwritable;  // the save folder would sit under a plain file
    double freeBytes;
    const char* dialog;
    const char* disabling;  // the state that turns saving off
    const char* afterStartPage;
    bool onAfterStartPage;
  };
  const SCase cases[] = {
      {"no folder to save in", true, 1e9, "NoDevice", "SavingOffForSession", "ZMainPage", false},
      {"a full disk", false, 16.0, "NotEnoughtSpace", "SaveNOMCHints", "NoDevice", true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string blocker = m_dir + "/not-a-folder";
    std::ofstream(blocker) << "x";
    if (c.unwritable) CKD_PCMemDeviceHD::Instance().SetSaveRoot((blocker + "/QRB09").c_str());
    CKD_PCMemDeviceHD::Instance().OverrideFreeBytes(c.freeBytes);
    controller->Init();
    Settle();
    EXPECT_EQ(Walked(), (Walk{"StartGame", "InitRPG_1a", "InitRPG_2a", "CheckAllSaveSpace", c.dialog}));
    Post("BTN_CHOICE1");  // nothing has changed: asked again
    EXPECT_EQ(Walked(), (Walk{"CheckAllSaveSpace", c.dialog}));
    Post("BTN_CHOICE2");
    EXPECT_EQ(Walked(), (Walk{c.disabling, "AutoWarning", "StartGame2", "ZSLegals"}));
    for (int kind = 1; kind <= 4; ++kind)
      EXPECT_FALSE(controller->GetSavingSupport()->GetSlotManager(kind)->IsEnabled()) << "kind " << kind;

    // On through the start page, whose start resets the slot managers.
    for (const char* event : {"PROCEED", "PROCEED", "PROCEED", "PROCEED", "ZMODE_ONLYRNDR", "ZMODE_NORMAL"})
      Post(event);
    scene.resourcesReady = scene.boxReady = scene.boxLoaded = true;
    Post("BTN_start");
    EXPECT_NE(std::find(path.begin(), path.end(), "ResetAllAndLoad"), path.end());
    EXPECT_EQ(Current(), c.afterStartPage);
    for (int kind = 1; kind <= 4; ++kind)
      EXPECT_EQ(controller->GetSavingSupport()->GetSlotManager(kind)->IsEnabled(), c.onAfterStartPage)
          << "kind " << kind;
  }
}

TEST_F(RootGraph, TheQuitDialogOpensOverAnyStateWhileQuittingIsAllowed) {
  Boot();
  Post("ZMODE_NORMAL");
  ASSERT_EQ(Current(), "ZStartView");
  controller->SetQuitAllowed(false);
  controller->SetEvent("QGE", 0, 0);
  Settle();
  EXPECT_EQ(Current(), "ZStartView");
  controller->SetQuitAllowed(true);

  // decided: the exit decided while the question is up (a signal, the
  // frame limit), in the frame that takes the answer; a No then leaves it.
  struct SCase {
    const char* answer;
    bool decided;
    Walk walk;
    int32_t exitRequest;
  };
  const SCase kCases[] = {
      {"BTN_CHOICE2", false, {"OlvasterBackBackTracer", "ZStartView"}, 0},
      {"BTN_CHOICE2", true, {"OlvasterBackBackTracer", "ZStartView"}, 1},
      {"BTN_CHOICE1", false, {"ZStartView"}, 1},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(std::string(c.answer) + (c.decided ? " after the exit was decided" : ""));
    controller->m_iExitRequest = 0;
    Walked();
    controller->SetEvent("QGE", 0, 0);
    Settle();
    ASSERT_EQ(Current(), "QuitDialog");
    EXPECT_EQ(StatePath(), "ZMenuBefRace/GrpZMenuBefRace/ZStartView/Global/QuitDialog");
    EXPECT_TRUE(GameFlowFlags().m_bQuitDialogOpen);
    Walked();
    const size_t mark = fakes.log.calls.size();
    Post("PLAYER_BACK");  // swallowed: the dialog is neither left nor entered again
    EXPECT_EQ(Current(), "QuitDialog");
    EXPECT_TRUE(CallsSince(mark).empty());
    Walked();
    if (c.decided) controller->m_iExitRequest = 1;
    Post(c.answer);
    EXPECT_EQ(Walked(), c.walk);
    EXPECT_EQ(controller->m_iExitRequest, c.exitRequest);
    EXPECT_FALSE(GameFlowFlags().m_bQuitDialogOpen);
    // Only a decided exit (Yes, or one decided meanwhile) asks the application to end.
    const Walk calls = CallsSince(mark);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "App.QuitRequest 0"), c.exitRequest);
  }
}

// Escape on the quit question answers it as its No does: the player is
// back where he was and the game goes on; a second Escape on the page
// below asks again.
TEST_F(RootGraph, EscapeOnTheQuitQuestionAnswersNo) {
  dialogs.AddModel("two", 2, 200);
  Boot();
  Post("ZMODE_NORMAL");
  ASSERT_EQ(Current(), "ZStartView");
  CKD_ZFSMTransitionBehaviour behaviour(controller);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Walked();
    controller->SetEvent("QGE", 0, 0);
    Settle();
    ASSERT_EQ(Current(), "QuitDialog");
    CVOS_ZVDialog* page = dialogs.Page();
    ASSERT_NE(page, nullptr);
    flowtest::FakeDialogObject yes("BTN_1"), no("BTN_2");
    page->RegisterObject(&yes);
    page->RegisterObject(&no);
    page->OnFrameLabel("FRM_OPENED");
    const uint8_t escape[4] = {0, CVOS_ZVDialog::kActionCancel, 0, 0};
    EXPECT_FALSE(page->OnInput(escape));
    EXPECT_EQ(dialogs.Movie()->Deliver(page, &behaviour), Walk{"BTN_CHOICE2"});
    Settle();
    EXPECT_EQ(Walked(), (Walk{"QuitDialog", "OlvasterBackBackTracer", "ZStartView"}));
    EXPECT_EQ(controller->m_iExitRequest, 0);
    EXPECT_FALSE(GameFlowFlags().m_bQuitDialogOpen);
  }
}

TEST_F(RootGraph, AProfileChangeDuringARaceRemovesTheTrackBeforeTheMenus) {
  ToRace();
  EXPECT_EQ(FullStatePath().rfind("PLYXPreLoad/PLYXFonts/PlyxFileCaching/QuickRace/", 0), 0u) << FullStatePath();
  // The race leaves the menu pages and the RAM-drive cache, never the fonts
  // (the start-up's three and the menus' three).
  EXPECT_EQ(dialogs.fontsHeld, 6);
  Post("GLB_GO2MAIN");
  Post("ZMODE_ONLYRNDR");
  const Walk walked = Walked();
  ASSERT_GE(walked.size(), 4u);
  EXPECT_EQ(Walk(walked.begin(), walked.begin() + 4),
            (Walk{"ChangedProfile", "ZResetToMainLoading", "ResetToMainFromRace", "RemoveTrack"}));
  EXPECT_EQ(controller->m_bOutOfRace, 1);
  Frame();  // the track is removed at the synchronisation point
  const Walk back = Walked();
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.front(), "LoadRiders");
  EXPECT_EQ(FullStatePath().rfind("PLYXPreLoad/PLYXFonts/PlyxFileCaching/RamDriveCache/PlyxMenu/ZMenuBefRace/", 0),
            0u)
      << FullStatePath();
  EXPECT_EQ(dialogs.fontsHeld, 6);
}

// The fonts held for the pages are the fonts the game's data builds, every
// one of them: a font the data lacks is looked for and replaced by the
// default font, and a built font left out is read anew whenever the last
// page using it closes.
TEST_F(RootGraph, TheHeldFontsAreTheOnesTheGameShips) {
  const char* bin = std::getenv("ORV_TEST_BIN");
  if (!bin) GTEST_SKIP() << "ORV_TEST_BIN names the built game";
  std::set<std::string> shipped;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(bin) + "/Menu/Font"))
    if (entry.path().extension() == ".bin") shipped.insert(entry.path().stem().string());
  ASSERT_FALSE(shipped.empty());
  BootToMainPage();
  std::set<std::string> held;
  for (const std::string& call : fakes.log.calls)
    if (call.rfind("Menu.GetFont ", 0) == 0) held.insert(call.substr(13));
  EXPECT_EQ(held, shipped);
}

TEST_F(RootGraph, AProfileChangeInTheMenusReturnsToTheMainMenuGroup) {
  Boot();
  Post("ZMODE_NORMAL");
  ASSERT_EQ(Current(), "ZStartView");
  Walked();
  Post("GLB_GO2MAIN");
  Post("ZMODE_ONLYRNDR");
  const Walk walked = Walked();
  ASSERT_GE(walked.size(), 3u);
  EXPECT_EQ(Walk(walked.begin(), walked.begin() + 3), (Walk{"ChangedProfile", "ZResetToMainLoading", "ResetToMain"}));
  EXPECT_EQ(StatePath().rfind("ZMenuBefRace/GrpZMenuBefRace/", 0), 0u) << StatePath();
}

}  // namespace
