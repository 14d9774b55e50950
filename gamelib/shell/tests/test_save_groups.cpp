// The save-flow groups walked with the real saving support over a scratch
// save folder: the group's wrapper in a small graph, every dialog played by
// the fake movie (its opening, its buttons) and the message timer run out
// by hand, with the states the flow passed through checked as a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/saves/SaveGame.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/files/tests/test_save_util.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/saves/CGDControllerStorageStates.h"
#include "gamelib/shell/saves/CVOSSettings.h"
#include "gamelib/shell/tests/DialogFakes.h"
#include "libs/genericlib/CFSMGroup.h"
#include "gamelib/shell/flow/FlowGroupTable.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/CFSMGroupMng.h"

namespace {

// The hard disk with a connection that the test pulls.
class SaveGroupDevice : public CAbsMemDevice {
 public:
  bool IsRemovable() override { return removable; }
  bool IsConnected() override { return connected; }
  bool IsLocked() override { return false; }
  bool IsFormatted() override { return formatted; }
  bool IsAvailable() override { return connected; }
  bool CheckSpaceForSave(const char16_t* name, uint32_t size, int flag, uint32_t* needed, int kind) override {
    return HD().CheckSpaceForSave(name, size, flag, needed, kind);
  }
  int FindSaveGame(CAbsSaveGame** save, const char16_t* name, const char* folder) override {
    return HD().FindSaveGame(save, name, folder);
  }
  int CreateSaveGame(CAbsSaveGame** save, const char16_t* name, const char16_t* second, int kind, const char* text,
                     int overwrite) override {
    if (refuseWrites) {
      *save = nullptr;
      return KD_SAVE_FAILED;
    }
    return HD().CreateSaveGame(save, name, second, kind, text, overwrite);
  }
  int OpenSaveGame(CAbsSaveGame** save, const char16_t* name, const char* folder) override {
    return HD().OpenSaveGame(save, name, folder);
  }
  // Answers a change once after the test swapped the device.
  bool HasChanged() override {
    bool was = changed;
    changed = false;
    return was;
  }
  static CKD_PCMemDeviceHD& HD() { return CKD_PCMemDeviceHD::Instance(); }
  bool connected = true;
  bool removable = false;  // the hard disk's answer; a card reader's medium is in
  bool formatted = true;
  bool refuseWrites = false;
  bool changed = false;
};

using Path = std::vector<std::string>;

class SaveGroups : public flowtest::DialogEnv {
 protected:
  void SetUp() override {
    flowtest::DialogEnv::SetUp();
    CKD_PCMemDeviceHD::Instance().SetSaveRoot(m_dir.c_str());
    CKD_PCMemDeviceHD::Instance().OverrideFreeBytes(1e9);
    CKD_SaveMngBase::SetMasterDataObject(&data);
    dialogs.AddModel("std", 3, 200);
    behaviour = std::make_unique<CKD_ZFSMTransitionBehaviour>(controller);
  }
  void TearDown() override {
    CKD_PCSaveGameMng::UseDevice(nullptr);
    CKD_SaveMngBase::SetMasterDataObject(nullptr);
    CKD_PCMemDeviceHD::Instance().OverrideFreeBytes(-1.0);
    CKD_PCMemDeviceHD::Instance().SetSaveRoot(nullptr);
    flowtest::DialogEnv::TearDown();
  }
  // A fresh controller (the saving support and the device-connected flag
  // start anew), as after a restart of the game.
  void Restart() {
    dialogs.pages.clear();
    delete controller;
    controller = new CGDController();
    behaviour = std::make_unique<CKD_ZFSMTransitionBehaviour>(controller);
    path.clear();
  }
  // A caller's state that goes into the wrapper on "GO"; the wrapper's
  // exits lead to recording states named like them.
  void Enter(CFSMGroup* wrapper, std::vector<const char*> exits) {
    ASSERT_NE(wrapper, nullptr);
    auto* caller = Own(new CFSMState);
    caller->SetName("Caller");
    Start(caller, {});
    wrapper->SetName("Wrapper");
    controller->AddState(wrapper);
    for (const char* exit : exits) {
      auto* target = Own(new flowtest::RecordingState(&fakes.log, exit));
      controller->AddState(target);
      wrapper->AddTransition(exit, static_cast<FSMCondition>(nullptr), target);
    }
    caller->AddTransition("GO", static_cast<FSMCondition>(nullptr), wrapper);
    Settle();
    path.clear();
    controller->SetEvent("GO", 1, 0);
    Settle();
  }
  CVOS_SavingSupport& Support() { return *controller->GetSavingSupport(); }
  // Runs the machine to rest, noting each state a transition ends in (not
  // the enclosing states it passes on the way).
  void Settle() {
    for (int guard = 0; guard < 64 && controller->Update(0.0f); ++guard) {
      CKD_FSMTag& tag = controller->GetTag(0);
      if (tag.m_iPhase != CKD_FSMTag::ePhase_Idle || !tag.m_poCurrent) continue;
      std::string name = tag.m_poCurrent->GetName();
      if (path.empty() || path.back() != name) path.push_back(name);
    }
  }
  // The open dialog plays its opening; a notifying one tells the flow.
  void OpenDialog() {
    CVOS_ZVDialog* page = dialogs.Page();
    ASSERT_NE(page, nullptr) << "no dialog open at " << path.back();
    page->OnFrameLabel("FRM_OPENED1");
    page->Update(0.0f);
    page->OnFrameLabel("FRM_OPENED2");
    page->Update(0.0f);
    page->Update(0.0f);
    Settle();
  }
  // The open dialog's page posts what it has, the flow takes it.
  void PlayPage() {
    if (CVOS_ZVDialog* page = dialogs.Page()) {
      page->Update(0.0f);
      dialogs.Movie()->Deliver(page, behaviour.get());
    }
    Settle();
  }
  void Press(int button) {
    OpenDialog();
    dialogs.Movie()->Press(("BTN_" + std::to_string(button)).c_str());
    PlayPage();
  }
  // The message shown long enough: the waiting state moves on and the
  // result goes back to the dialog.
  void MessageTimeOver() {
    controller->UpdateTimer(1.6f);
    Settle();
    PlayPage();
  }
  // Progress as the caller leaves it before a load: kind 1 with its slots.
  void PrepareProgress() {
    Support().Init();
    Support().SelectSlotManager(1);
    Support().Progression().CreateSlotObjects();
  }
  int DialogsShown() { return fakes.log.Count("Menu.LoadPage Menu\\dlg_"); }
  std::string SavesFolder() const { return m_dir + "/Saves"; }
  // Every file of the saves with its contents.
  std::vector<std::pair<std::string, std::string>> SaveFiles() {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& f : std::filesystem::recursive_directory_iterator(SavesFolder())) {
      if (!f.is_regular_file()) continue;
      std::ifstream in(f.path(), std::ios::binary);
      found.emplace_back(f.path().string(), std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  CFakeSlotData data;
  SaveGroupDevice device;
  std::unique_ptr<CKD_ZFSMTransitionBehaviour> behaviour;
  Path path;
};

TEST_F(SaveGroups, FirstLoadWithoutASaveSkipsWithoutADialog) {
  controller->Init();
  PrepareProgress();
  Enter(controller->BuildSettingsFirstLoad(), {"PROCEED_MC", "SKIP_MC"});
  EXPECT_EQ(path, (Path{"SettingsStart", "SettingsFailedEnd", "SKIP_MC"}));
  EXPECT_EQ(DialogsShown(), 0);
}

TEST_F(SaveGroups, AutosaveWritesAndTheFirstLoadReadsItBack) {
  controller->Init();
  data.Fill(0, 0x5A);
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  EXPECT_EQ(path, (Path{"InitSlots", "SettingsStart", "SaveProfileData", "SaveSettingsDialog"}));
  OpenDialog();
  EXPECT_EQ(path.back(), "SaveWaitEndMes") << "written behind the open message";
  MessageTimeOver();
  EXPECT_EQ(path, (Path{"InitSlots", "SettingsStart", "SaveProfileData", "SaveSettingsDialog", "SaveSettings",
                        "SaveWaitEndMes", "SaveSettingsDialog", "UnUpdateMCImage", "UninitSlots", "SettingsEnd",
                        "PROCEED_MC"}));
  EXPECT_FALSE(controller->IsQuitAllowed() == false) << "quitting is allowed again once the message is gone";

  Restart();
  controller->Init();
  data.Fill(0, 0);
  PrepareProgress();
  Enter(controller->BuildSettingsFirstLoad(), {"PROCEED_MC", "SKIP_MC"});
  EXPECT_EQ(path, (Path{"SettingsStart", "LoadSettings", "CheckExtraData", "SettingsEnd", "PROCEED_MC"}));
  EXPECT_TRUE(CVOS_SavingSupport::IsSaveLoaded());
  // The caller then takes the settings slot into the game (CLoadSettings).
  Support().Progression().SelectSlot(0, 0);
  ASSERT_TRUE(Support().Progression().LoadCurrentSlot());
  EXPECT_EQ(data.Block(0), std::vector<uint8_t>(data.m_uDefault, 0x5A));
}

TEST_F(SaveGroups, AutosaveWithSavingDisabledLeavesAtOnce) {
  controller->Init();
  Support().Progression().SetEnabled(false);
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  EXPECT_EQ(path, (Path{"InitSlots", "DISABLED_MC"}));
  EXPECT_EQ(Support().GetSelectedKind(), 0);
  EXPECT_EQ(DialogsShown(), 0);
}

TEST_F(SaveGroups, ASecondAutosaveWithTheSameDeviceAsksNothing) {
  controller->Init();
  CFSMGroup* first = controller->BuildSetAutoSave();
  CFSMGroup* second = controller->BuildSetAutoSave();
  EXPECT_NE(first, second);
  EXPECT_EQ(first->m_poInitialSubState, second->m_poInitialSubState) << "two wrappers, one set of states";
  unsigned groups = controller->GetGroupMng().GetCount();
  Enter(first, {"PROCEED_MC", "DISABLED_MC"});
  OpenDialog();
  MessageTimeOver();
  ASSERT_EQ(path.back(), "PROCEED_MC");
  EXPECT_TRUE(Support().IsDeviceConnected());

  // The caller enters the second wrapper: the device is still the same.
  CFSMState* done = controller->GetCurrentState();
  second->SetName("Again");
  controller->AddState(second);
  done->AddTransition("AGAIN", static_cast<FSMCondition>(nullptr), second);
  second->AddTransition("PROCEED_MC", static_cast<FSMCondition>(nullptr), done);
  path.clear();
  controller->SetEvent("AGAIN", 1, 0);
  Settle();
  int before = DialogsShown();
  OpenDialog();
  MessageTimeOver();
  EXPECT_EQ(path, (Path{"InitSlots", "AutosaveCheck", "SettingsStart", "LoadSettingsDialog", "SaveProfileData",
                        "SaveSettingsDialog", "SaveSettings", "SaveWaitEndMes", "SaveSettingsDialog",
                        "UnUpdateMCImage", "UninitSlots", "SettingsEnd", "PROCEED_MC"}));
  EXPECT_EQ(DialogsShown(), before) << "only the saving message, no device question";
  EXPECT_EQ(controller->GetGroupMng().GetCount(), groups);
}

TEST_F(SaveGroups, ASaveFoundOnAnUnknownDeviceIsOverwrittenOnlyWhenTheAnswerIsYes) {
  controller->Init();
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  OpenDialog();
  MessageTimeOver();
  ASSERT_EQ(path.back(), "PROCEED_MC");

  for (int button : {1, 2}) {
    SCOPED_TRACE(button);
    Restart();
    controller->Init();
    Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
    EXPECT_EQ(path, (Path{"InitSlots", "SettingsStart", "OverwriteMC"}));
    path.clear();
    Press(button);
    if (button == 1) {
      EXPECT_EQ(path, (Path{"WarnAutosaveDis", "UnUpdateMCImage", "UninitSlots", "SettingsEnd", "PROCEED_MC"}));
      EXPECT_FALSE(Support().Progression().IsEnabled()) << "saving progress is off for the session";
    } else {
      EXPECT_EQ(path, (Path{"UpdateMCImage", "SettingsStart", "LoadSettingsDialog", "SaveProfileData",
                            "SaveSettingsDialog"}));
    }
  }
}

}  // namespace

namespace {

TEST_F(SaveGroups, EveryGroupIsBuiltWholeOnceAndSharedByItsCallers) {
  using Builder = CFSMGroup* (*)(CGDController*);
  const struct {
    const char* name;
    Builder build;
    bool autosaveWrapper;
  } groups[] = {
      {"SettingsFirstLoad", [](CGDController* c) { return c->BuildSettingsFirstLoad(); }, true},
      {"SettingsLoadSkipCore", [](CGDController* c) { return c->BuildSettingsLoadSkipCore(); }, true},
      {"SettingsLoaderCore", [](CGDController* c) { return c->BuildSettingsLoaderCore(); }, true},
      {"SettingsLoaderOSkipCore", [](CGDController* c) { return c->BuildSettingsLoaderOSkipCore(); }, false},
      {"SettingsSaverCore", [](CGDController* c) { return c->BuildSettingsSaverCore(); }, true},
      {"SettingsDeleteSaver", [](CGDController* c) { return c->BuildSettingsDeleteSaver(); }, true},
      {"SetAutoSave", [](CGDController* c) { return c->BuildSetAutoSave(); }, true},
      {"GrpLoadCHData", [](CGDController* c) { return c->BuildGrpLoadCHData(); }, false},
      {"GrpLoadWEData", [](CGDController* c) { return c->BuildGrpLoadWEData(); }, false},
      {"GrpLoadCHMng", [](CGDController* c) { return c->BuildGrpLoadCHMng(); }, false},
      {"GrpLoadWEMng", [](CGDController* c) { return c->BuildGrpLoadWEMng(); }, false},
      {"GrpSaveBikeMng", [](CGDController* c) { return c->BuildGrpSaveBikeMng(); }, false},
      {"GrpSaveTelemetry", [](CGDController* c) { return c->BuildGrpSaveTelemetry(); }, false},
      {"GrpDeleteTelemetry", [](CGDController* c) { return c->BuildGrpDeleteTelemetry(); }, false},
      {"GrpLoadTelemetry", [](CGDController* c) { return c->BuildGrpLoadTelemetry(); }, false},
  };
  unsigned reports = Shell::GetReportCount();
  for (const auto& g : groups) {
    SCOPED_TRACE(g.name);
    CFSMGroup* first = g.build(controller);
    CFSMGroup* second = g.build(controller);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->m_poInitialSubState, controller->GetGroupMng().GetGroup(g.name));
    EXPECT_EQ(second->m_poInitialSubState, first->m_poInitialSubState);
    ASSERT_NE(first->m_poInitialSubState->m_poInitialSubState, nullptr) << "the group has its initial state";
    EXPECT_EQ(dynamic_cast<CGDController::CSetAutosaveGroup*>(first) != nullptr, g.autosaveWrapper);
  }
  EXPECT_EQ(Shell::GetReportCount(), reports) << "every name in the tables is a state of its group: "
                                              << Shell::GetLastReport();
  // The load groups place "SettingsLoadSkipCore", which is in the list already.
  EXPECT_EQ(controller->GetGroupMng().GetCount(), std::size(groups));
}

TEST_F(SaveGroups, GivingUpOnAMissingDeviceSkipsAndWithTheAutosaveFlagStopsSaving) {
  for (bool autosave : {true, false}) {
    SCOPED_TRACE(autosave);
    Restart();
    controller->Init();
    PrepareProgress();
    Support().SetAutosaveFlag(autosave);
    device.connected = false;
    CKD_PCSaveGameMng::UseDevice(&device);
    Enter(controller->BuildSettingsLoadSkipCore(), {"PROCEED_MC", "SKIP_MC", "BACK_MC"});
    EXPECT_EQ(path.back(), "NoDevice");
    path.clear();
    Press(2);
    EXPECT_EQ(path, autosave ? (Path{"SWarnAutoSDis", "SKIP_MC"}) : (Path{"SKIP_MC"}));
    EXPECT_EQ(Support().Progression().IsEnabled(), !autosave);
    CKD_PCSaveGameMng::UseDevice(nullptr);
  }
}

TEST_F(SaveGroups, TheSaverWritesBehindItsMessage) {
  controller->Init();
  PrepareProgress();
  data.Fill(0, 0x21);
  Support().Progression().SelectSlot(0, 0);
  ASSERT_TRUE(Support().Progression().SaveCurrentSlot());
  Enter(controller->BuildSettingsSaverCore(), {"PROCEED_MC", "BACK_MC"});
  EXPECT_EQ(path, (Path{"AutosaveEnabled", "SettingsStart", "SaveSettingsDialog"}));
  OpenDialog();
  MessageTimeOver();
  EXPECT_EQ(path.back(), "PROCEED_MC");
  EXPECT_EQ(Support().Progression().IsEnabled(), true);
}

TEST_F(SaveGroups, ACorruptSaveIsDeletedBehindItsMessageAndCheckedAgain) {
  controller->Init();
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  OpenDialog();
  MessageTimeOver();
  ASSERT_EQ(path.back(), "PROCEED_MC");


  // The data now needs more than the save holds: it reads short, as a
  // damaged save does.
  Restart();
  data.m_blocks.clear();
  data.m_uDefault = 64;
  controller->Init();
  PrepareProgress();
  Enter(controller->BuildSettingsFirstLoad(), {"PROCEED_MC", "SKIP_MC"});
  ASSERT_EQ(path, (Path{"SettingsStart", "LoadSettings", "SettingsCorrupted"}));
  Press(3);
  Press(2);
  EXPECT_EQ(path, (Path{"SettingsStart", "LoadSettings", "SettingsCorrupted", "DeleteQ", "DeleteSettingsDialog"}));
  OpenDialog();
  MessageTimeOver();
  EXPECT_EQ(path.back(), "DeleteSuccessful");
  OpenDialog();
  dialogs.Page()->Update(1.6f);
  PlayPage();
  EXPECT_EQ(path, (Path{"SettingsStart", "LoadSettings", "SettingsCorrupted", "DeleteQ", "DeleteSettingsDialog",
                        "DeleteSettings",
                        "DeleteWaitEndMessage", "DeleteSettingsDialog", "DeleteSuccessful", "SettingsStart",
                        "SettingsEnd", "PROCEED_MC"}));
}

// An autosave that finds the save damaged asks; "Play without saving" (and
// "Turn autosave off" when the save cannot be read at all) leaves the save
// as it is and turns saving off for the session: only "Delete the save",
// asked once more, makes room for a new one.
TEST_F(SaveGroups, PlayingWithoutSavingLeavesADamagedSaveAsItIs) {
  auto files = [this] {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& f : std::filesystem::recursive_directory_iterator(m_dir)) {
      if (!f.is_regular_file()) continue;
      std::ifstream in(f.path(), std::ios::binary);
      found.emplace_back(f.path().string(), std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  controller->Init();
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  OpenDialog();
  MessageTimeOver();
  ASSERT_EQ(path.back(), "PROCEED_MC");
  // The save cut to half its length, as a crash while it was written
  // leaves it.
  for (const auto& f : std::filesystem::recursive_directory_iterator(m_dir))
    if (f.is_regular_file()) std::filesystem::resize_file(f.path(), f.file_size() / 2);
  const auto damaged = files();
  ASSERT_FALSE(damaged.empty());
  // As after the start-up's load that found it damaged: the device is
  // known, the autosave on.
  Restart();
  controller->Init();
  Support().SetDeviceConnected();
  Support().SetAutosaveFlag(true);
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(path.back(), "SettingsCorrupted");
  path.clear();
  Press(2);
  EXPECT_EQ(path, (Path{"WarnAutosaveDis", "UnUpdateMCImage", "UninitSlots", "SettingsEnd", "PROCEED_MC"}));
  EXPECT_TRUE(files() == damaged) << "the damaged save was written over";
  EXPECT_FALSE(Support().Progression().IsEnabled()) << "saving stays on, to meet the damage again";
}

// A save the player may read but not write (its folders and file made
// read-only) is no damaged save: the first load reads it, and the next
// autosave says the game could not be saved and leaves it as it was.
TEST_F(SaveGroups, AnIntactSaveThatMayNotBeWrittenLoadsAndOnlyItsSavingFails) {
  controller->Init();
  data.Fill(0, 0x5A);
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  OpenDialog();
  MessageTimeOver();
  ASSERT_EQ(path.back(), "PROCEED_MC");
  const auto saved = SaveFiles();
  ASSERT_EQ(saved.size(), 1u);
  std::vector<std::unique_ptr<CScopedMode>> readOnly;
  readOnly.push_back(std::make_unique<CScopedMode>(SavesFolder(), 0555));
  for (const auto& f : std::filesystem::recursive_directory_iterator(SavesFolder()))
    readOnly.push_back(std::make_unique<CScopedMode>(f.path().string(), f.is_directory() ? 0555 : 0444));
  CPermissionsBind bind;
  if (!bind.Binds()) GTEST_SKIP() << "file modes do not bind this process";

  Restart();
  controller->Init();
  data.Fill(0, 0);
  PrepareProgress();
  Enter(controller->BuildSettingsFirstLoad(), {"PROCEED_MC", "SKIP_MC"});
  EXPECT_EQ(path, (Path{"SettingsStart", "LoadSettings", "CheckExtraData", "SettingsEnd", "PROCEED_MC"}));
  Support().Progression().SelectSlot(0, 0);
  ASSERT_TRUE(Support().Progression().LoadCurrentSlot());
  EXPECT_EQ(data.Block(0), std::vector<uint8_t>(data.m_uDefault, 0x5A));

  // As after that load: the device is known.
  Restart();
  controller->Init();
  Support().SetDeviceConnected();
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(path.back(), "SaveSettingsDialog");
  OpenDialog();
  PlayPage();
  EXPECT_EQ(path.back(), "SaveSettingsFailed");
  path.clear();
  Press(2);
  EXPECT_EQ(path, (Path{"SettingsEnd", "PROCEED_MC"}));
  EXPECT_TRUE(SaveFiles() == saved) << "the save was changed";
}

// Saving a bike set-up into a free slot writes the whole set-ups save. When
// that save is damaged (its data cut short, or its signature wrong) or
// cannot be read (another open holds it), the player is asked first, as
// for any such save; going on without saving leaves it as it is. An intact
// save is written at once, with the slots the player has.
TEST_F(SaveGroups, ASlotSavedOverASaveThatDoesNotLoadAsksFirst) {
  const struct {
    const char* what;
    void (*damage)(std::string& file);
    bool held;
    const char* question;  // null: written at once
  } cases[] = {
      {"data cut short", [](std::string& f) { f.resize(f.size() - 8); }, false, "SettingsCorrupted"},
      {"signature wrong", [](std::string& f) { f[0] = 'X'; }, false, "SettingsCorrupted"},
      {"held by another open", [](std::string&) {}, true, "LoadSettingsFailed"},
      {"intact", [](std::string&) {}, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(SavesFolder());
    dialogs.pendingLabel.clear();
    Restart();
    controller->Init();
    Support().Init();
    Support().GetFirstMemDevice();
    Support().SelectSlotManager(3);
    Support().BikeSettings().CreateSlotObjects();
    Support().BikeSettings().SelectSlot(257, 1);
    data.Fill(257, 0x11);
    ASSERT_TRUE(Support().BikeSettings().SaveCurrentSlot());
    ASSERT_TRUE(Support().SaveSettingsFile());
    auto files = SaveFiles();
    ASSERT_EQ(files.size(), 1u);
    c.damage(files[0].second);
    std::ofstream(files[0].first, std::ios::binary | std::ios::trunc) << files[0].second;
    const auto before = SaveFiles();

    Restart();
    controller->Init();
    CAbsSaveGame* holder = nullptr;
    if (c.held) {
      ASSERT_EQ(CKD_PCMemDeviceHD::Instance().OpenSaveGame(&holder, u"Bike settings", nullptr), KD_SAVE_OK);
    }
    Enter(controller->BuildGrpSaveBikeMng(), {"BACK_MC", "DISABLED_MC", "END_RACE"});
    ASSERT_EQ(path, (Path{"InitSlot", "InitSlot2", "BikeSaveView"}));
    dialogs.pendingLabel.clear();
    Support().BikeSettings().SelectSlot(257, 0);
    data.Fill(257, 0x42);
    path.clear();
    controller->SetEvent("SAVE_PROFILE", 1, 0);  // a free slot: the page asks nothing
    Settle();
    const Path toTheSave{"SaveGame", "StateEnableAbortOnSaveError", "AutosaveEnabled", "SettingsStart"};
    ASSERT_GE(path.size(), toTheSave.size());
    EXPECT_EQ(Path(path.begin(), path.begin() + 4), toTheSave);
    if (c.question) {
      EXPECT_EQ(path.back(), c.question);
      path.clear();
      Press(2);  // go on without saving
      EXPECT_EQ(path, (Path{"BWarnAutoSDis", "StateDisableAbortOnSaveError", "BikeSaveView"}));
      EXPECT_EQ(dialogs.pendingLabel, "EXIT");
      if (holder) holder->Release();
      EXPECT_TRUE(SaveFiles() == before) << "the save was written over";
      continue;
    }
    ASSERT_EQ(path.back(), "SaveSettingsDialog");
    OpenDialog();
    MessageTimeOver();
    EXPECT_EQ(path.back(), "BikeSaveView");
    Restart();
    controller->Init();
    Support().Init();
    Support().GetFirstMemDevice();
    Support().SelectSlotManager(3);
    Support().BikeSettings().CreateSlotObjects();
    ASSERT_EQ(Support().OpenSaveGame(), KD_SAVE_OK);
    ASSERT_EQ(Support().LoadSaveGame(), KD_SAVE_OK);
    Support().BikeSettings().SelectSlot(257, 0);
    ASSERT_TRUE(Support().BikeSettings().LoadCurrentSlot()) << "the player's new set-up was written";
    EXPECT_EQ(data.Block(257)[0], 0x42);
  }
}

TEST_F(SaveGroups, AWriteThatFailsOffersRetryAndGivingUpStillEndsTheAutosave) {
  controller->Init();
  device.refuseWrites = true;
  CKD_PCSaveGameMng::UseDevice(&device);
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  OpenDialog();
  PlayPage();
  EXPECT_EQ(path.back(), "SaveSettingsFailed");
  path.clear();
  Press(1);
  EXPECT_EQ(path, (Path{"SaveSettingsDialog"})) << "retry";
  OpenDialog();
  PlayPage();
  EXPECT_EQ(path.back(), "SaveSettingsFailed");
  path.clear();
  Press(2);
  EXPECT_EQ(path, (Path{"SettingsEnd", "PROCEED_MC"}));
}

TEST_F(SaveGroups, AnAutosaveThatCannotBeWrittenGivesUpInsteadOfLooping) {
  controller->Init();
  CKD_SaveMngBase::SetMasterDataObject(nullptr);  // nothing to write: every save fails
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(std::count(path.begin(), path.end(), "SaveProfileData"),
            CGDController::CMCAutoSaveSettSaver::kRetries);
  EXPECT_NE(std::find(path.begin(), path.end(), "WarnAutosaveDis"), path.end());
  EXPECT_TRUE(path.back() == "PROCEED_MC" || path.back() == "DISABLED_MC") << path.back();
}

TEST_F(SaveGroups, AWatchingDialogChecksAgainWhenTheDeviceChanges) {
  controller->Init();
  PrepareProgress();
  device.connected = false;
  CKD_PCSaveGameMng::UseDevice(&device);
  Enter(controller->BuildSettingsLoadSkipCore(), {"PROCEED_MC", "SKIP_MC", "BACK_MC"});
  ASSERT_EQ(path.back(), "NoDevice");
  OpenDialog();
  PlayPage();
  EXPECT_EQ(path.back(), "NoDevice") << "nothing changed yet";
  // A device is plugged in: the dialog's page notices and the flow checks again.
  // The flag set here would make the check answer "MCPROCEED": the retry
  // clears it, so a device without a save leaves through "SKIP_MC".
  device.connected = true;
  device.changed = true;
  Support().SetDeviceConnected();
  PlayPage();
  EXPECT_EQ(path, (Path{"SettingsStart", "NoDevice", "SettingsStart", "SKIP_MC"}));
}

}  // namespace

namespace {

// A group of the caller's own that places a settings group inside it and
// answers its exits, as the mode groups do.
CFSMGroup* BuildNestingGroup(CGDController* controller) {
  static const SKD_FlowStateRow kStates[] = {
      {"Load", nullptr, nullptr, {}, nullptr, FlowGroupOf<&CGDController::BuildSettingsLoadSkipCore>},
      {"Loaded", MakeFlowState<CFSMState>},
  };
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"Load", "PROCEED_MC", "Loaded"},
      {"Load", "SKIP_MC", "Loaded"},
      {"Load", "BACK_MC", ">BACK_MC"},
  };
  SKD_FlowGroupTable table{"NestingGroup", "Load", kStates, 2, kTransitions, 3};
  return BuildFlowGroup(controller, table, new CFSMGroup);
}

TEST_F(SaveGroups, ANestedGroupIsAnsweredByTheRowsOfItsWrapper) {
  controller->Init();
  PrepareProgress();
  unsigned reports = Shell::GetReportCount();
  Enter(BuildNestingGroup(controller), {"BACK_MC"});
  EXPECT_EQ(Shell::GetReportCount(), reports);
  EXPECT_EQ(path, (Path{"SettingsStart", "Loaded"}));
  EXPECT_TRUE(controller->GetGroupMng().Exists("SettingsLoadSkipCore"));
}

}  // namespace

namespace {

TEST_F(SaveGroups, ContinuingAChampionshipWithoutASavedOneSaysSoAndAsksAgain) {
  controller->Init();
  // Saving disabled: the mode starts anew at once.
  Support().Progression().SetEnabled(false);
  Enter(controller->BuildGrpLoadCHData(), {"PROCEED_MC", "SKIP_MC", "BACK_MC", "DISABLED_MC", "CH_OVERWRITE"});
  EXPECT_EQ(path, (Path{"InitSlot", "DISABLED_MC"}));

  Restart();
  controller->Init();
  Enter(controller->BuildGrpLoadCHData(), {"PROCEED_MC", "SKIP_MC", "BACK_MC", "DISABLED_MC", "CH_OVERWRITE"});
  // No save at all: the settings load skips, and so does the group.
  EXPECT_EQ(path, (Path{"InitSlot", "SettingsStart", "UninitSlotSkip", "SKIP_MC"}));

  // With the settings saved the question comes; "continue" finds no
  // championship saved and the question comes back.
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  OpenDialog();
  MessageTimeOver();
  ASSERT_EQ(path.back(), "PROCEED_MC");
  Restart();
  controller->Init();
  Enter(controller->BuildGrpLoadCHData(), {"PROCEED_MC", "SKIP_MC", "BACK_MC", "DISABLED_MC", "CH_OVERWRITE"});
  EXPECT_EQ(path, (Path{"InitSlot", "SettingsStart", "LoadSettingsDialog", "ConfirmLoad"}));
  path.clear();
  Press(1);
  EXPECT_EQ(path, (Path{"NoGameSaved"}));
  EXPECT_FALSE(Support().IsSavedGameChosen()) << "nothing to load";
  path.clear();
  Press(1);
  EXPECT_EQ(path, (Path{"ConfirmLoad"}));
  path.clear();
  Press(2);
  EXPECT_EQ(path, (Path{"SlotFull", "CH_OVERWRITE"})) << "a new championship";
}

}  // namespace

namespace {

TEST_F(SaveGroups, DeletingAnEmptySlotHandsThePageItsLabelAndLoadedLeaves) {
  controller->Init();
  PrepareProgress();
  Support().Progression().SelectSlot(2, 1);
  Enter(controller->BuildGrpLoadCHMng(), {"PROCEED_MC", "SKIP_MC", "BACK_MC"});
  EXPECT_EQ(path, (Path{"CHLoadSave"}));
  EXPECT_EQ(fakes.log.Count("Menu.LoadPage Menu\\we_select.mwf"), 1);
  controller->SetEvent("DELETE", 1, 0);  // as the page posts it
  Settle();
  EXPECT_EQ(path, (Path{"CHLoadSave", "NoGame", "CHLoadSave"}));
  EXPECT_EQ(dialogs.pendingLabel, "LOADED") << "the page is told to go on";
  dialogs.pendingLabel.clear();
  controller->SetEvent("LOADED", 1, 0);
  Settle();
  EXPECT_EQ(path, (Path{"CHLoadSave", "NoGame", "CHLoadSave", "UninitSlotLoad", "PROCEED_MC"}));
  EXPECT_EQ(Support().GetSelectedKind(), 0) << "the group leaves the saving support uninitialised";
}

}  // namespace

namespace {

TEST_F(SaveGroups, BikeSetupsWithSavingDisabledNeverOpenThePage) {
  controller->Init();
  Support().BikeSettings().SetEnabled(false);
  Enter(controller->BuildGrpSaveBikeMng(), {"BACK_MC", "DISABLED_MC", "END_RACE"});
  EXPECT_EQ(path, (Path{"InitSlot", "NoDeviceDialog"}));
  path.clear();
  Press(1);
  EXPECT_EQ(path, (Path{"DISABLED_MC"}));
  EXPECT_EQ(fakes.log.Count("Menu.LoadPage Menu\\box_assetto"), 0);
}

}  // namespace

namespace {

// The pit box's telemetry slots: without telemetry saving each group only
// says so and leaves.
TEST_F(SaveGroups, TelemetryGroupsWithSavingDisabledOnlySaySo) {
  struct SCase {
    const char* name;
    CFSMGroup* (*build)(CGDController*);
  };
  const SCase kCases[] = {
      {"save", [](CGDController* c) { return c->BuildGrpSaveTelemetry(); }},
      {"delete", [](CGDController* c) { return c->BuildGrpDeleteTelemetry(); }},
      {"load", [](CGDController* c) { return c->BuildGrpLoadTelemetry(); }},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Restart();
    controller->Init();
    Support().Telemetry().SetEnabled(false);
    Enter(c.build(controller), {"PROCEED", "END_RACE"});
    EXPECT_EQ(path, (Path{"InitSlot", "NoDeviceDialog"}));
    path.clear();
    Press(1);
    EXPECT_EQ(path, (Path{"PROCEED"}));
    EXPECT_EQ(fakes.log.Count("Menu.LoadPage Menu\\box_telemetry"), 0);
  }
}

// A loaded telemetry slot shows its message for 1.5 s, then the group
// leaves with the saving support given back.
TEST_F(SaveGroups, TheTelemetryLoadLeavesWhenItsMessageTimesOut) {
  controller->Init();
  Enter(controller->BuildGrpLoadTelemetry(), {"PROCEED", "END_RACE"});
  ASSERT_EQ(path, (Path{"InitSlot", "ForceRefresh", "TelemetryLoadView"}));
  EXPECT_EQ(dialogs.pendingLabel, "REFRESH") << "the page fills its list first";
  path.clear();
  controller->SetEvent("LOADED", 1, 0);  // as the page posts it
  Settle();
  ASSERT_EQ(path, (Path{"LoadedDialog"}));
  OpenDialog();
  dialogs.Page()->Update(1.0f);
  PlayPage();
  EXPECT_EQ(path, (Path{"LoadedDialog"})) << "still showing after 1 s";
  dialogs.Page()->Update(0.6f);
  dialogs.Movie()->Deliver(dialogs.Page(), behaviour.get());
  Settle();
  PlayPage();
  EXPECT_EQ(path, (Path{"LoadedDialog", "UninitSlotBack", "PROCEED"}));
  EXPECT_EQ(Support().GetSelectedKind(), 0);
}

}  // namespace

namespace {

// Whether a save file was written under the scratch save folder.
bool SaveFileWritten(const std::string& root) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->path().filename() == "savedata.dat") return true;
  return false;
}

// An unformatted device: the saver offers formatting, may be told no, and
// after formatting checks the device again and writes.
TEST_F(SaveGroups, AnUnformattedDeviceIsOfferedFormattingAndThenWritten) {
  controller->Init();
  PrepareProgress();
  device.removable = true;
  device.formatted = false;
  CKD_PCSaveGameMng::UseDevice(&device);
  Enter(controller->BuildSettingsSaverCore(), {"PROCEED_MC", "BACK_MC"});
  ASSERT_EQ(path.back(), "NoFormat");
  path.clear();
  Press(3);
  Press(1);  // "no": the offer again
  EXPECT_EQ(path, (Path{"FormatQ", "NoFormat"}));
  path.clear();
  Press(3);
  Press(2);
  OpenDialog();
  PlayPage();
  EXPECT_EQ(path, (Path{"FormatQ", "FormattingDialog", "Formatting", "FormattingDialog", "FormatSuccessful"}));
  device.formatted = true;
  path.clear();
  OpenDialog();
  dialogs.Page()->Update(1.6f);
  PlayPage();
  EXPECT_EQ(path, (Path{"SettingsStart", "SaveSettingsDialog"}));
  OpenDialog();
  MessageTimeOver();
  EXPECT_EQ(path.back(), "PROCEED_MC");
  EXPECT_TRUE(SaveFileWritten(m_dir));
}

// The write after a deletion, on its own: the message stays its 1.5 s,
// then the group leaves; a missing device given up turns the kind's saving
// off while the autosave flag is set.
TEST_F(SaveGroups, TheDeleteSaverWritesBehindItsMessageOrGivesUp) {
  controller->Init();
  PrepareProgress();
  Enter(controller->BuildSettingsDeleteSaver(), {"PROCEED_MC", "BACK_MC"});
  EXPECT_EQ(path, (Path{"InitMC", "SettingsStart", "SaveSettingsDialog"}));
  OpenDialog();
  MessageTimeOver();
  EXPECT_EQ(path.back(), "SaveSuccessful");
  EXPECT_TRUE(SaveFileWritten(m_dir));
  OpenDialog();
  dialogs.Page()->Update(1.6f);
  PlayPage();
  EXPECT_EQ(path.back(), "PROCEED_MC");

  Restart();
  controller->Init();
  PrepareProgress();
  device.connected = false;
  CKD_PCSaveGameMng::UseDevice(&device);
  Enter(controller->BuildSettingsDeleteSaver(), {"PROCEED_MC", "BACK_MC"});
  ASSERT_EQ(path.back(), "NoDevice");
  path.clear();
  Press(1);  // retry: still no device
  EXPECT_EQ(path, (Path{"SettingsStart", "NoDevice"}));
  path.clear();
  Press(2);
  EXPECT_EQ(path, (Path{"BWarnAutoSDis", "BACK_MC"}));
  EXPECT_FALSE(Support().Progression().IsEnabled());
}

// The pit box's bike set-ups: a set-up saved into a free slot goes
// straight to the write behind its message; saving over a used slot asks
// first, and "no" keeps the slot; "EXIT" leaves.
TEST_F(SaveGroups, BikeSetupsAreSavedAndOverwrittenOnlyWhenConfirmed) {
  controller->Init();
  data.Fill(0, 0x42);
  auto enter = [this] {
    Enter(controller->BuildGrpSaveBikeMng(), {"BACK_MC", "DISABLED_MC", "END_RACE"});
    ASSERT_EQ(path, (Path{"InitSlot", "InitSlot2", "BikeSaveView"}));
    dialogs.pendingLabel.clear();
    Support().BikeSettings().SelectSlot(257, 0);
  };
  auto save = [this] {
    path.clear();
    controller->SetEvent("SAVE_PROFILE", 1, 0);  // as the page posts it
    Settle();
  };
  enter();
  EXPECT_EQ(fakes.log.Count("Menu.LoadPage Menu\\box_assetto_gestione_dati.mwf"), 1);
  save();
  EXPECT_EQ(path, (Path{"SaveGame", "StateEnableAbortOnSaveError", "AutosaveEnabled", "SettingsStart",
                        "SaveSettingsDialog"}));

  Restart();
  controller->Init();
  enter();
  ASSERT_TRUE(Support().BikeSettings().SaveCurrentSlot());  // the slot holds a set-up
  save();
  ASSERT_EQ(path, (Path{"WarningOverwrite"}));
  path.clear();
  Press(1);
  EXPECT_EQ(path, (Path{"BikeSaveView"})) << "\"no\" keeps the slot";
  save();
  path.clear();
  Press(2);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), "SaveGame");
  EXPECT_EQ(path.back(), "SaveSettingsDialog");
  Restart();
  controller->Init();
  enter();
  path.clear();
  controller->SetEvent("EXIT", 1, 0);
  Settle();
  EXPECT_EQ(path, (Path{"BACK_MC"}));
}

// A telemetry slot that cannot be read sends the page back to a fresh
// list; the end of the race while the reload waits on a dialog starts the
// reload again rather than leaving the group.
TEST_F(SaveGroups, AnUnreadableTelemetrySlotRefreshesTheList) {
  controller->Init();
  Enter(controller->BuildGrpLoadTelemetry(), {"PROCEED", "END_RACE"});
  ASSERT_EQ(path.back(), "TelemetryLoadView");
  dialogs.pendingLabel.clear();
  device.connected = false;
  CKD_PCSaveGameMng::UseDevice(&device);
  path.clear();
  controller->SetEvent("LOAD_PROFILE", 1, 0);  // an empty slot: nothing to read
  Settle();
  EXPECT_EQ(path, (Path{"LoadGame", "ReRefresh", "SettingsStart", "NoDevice"}));
  path.clear();
  controller->SetEvent("END_RACE", 1, 0);
  Settle();
  EXPECT_EQ(path, (Path{"SettingsStart", "NoDevice"})) << "the reload starts again; the group stays";
  path.clear();
  device.connected = true;
  Press(1);
  EXPECT_EQ(path, (Path{"SettingsStart", "TelemetryLoadView"}));
  EXPECT_EQ(dialogs.pendingLabel, "REFRESH_VIEW");
}

}  // namespace


namespace {

// A change on a slot page of the pit box, written behind its message: once
// the menu has judged the message's end, the flow goes back to the page and
// hands it its label (the label is posted when the flow takes the
// transition, not when the menu asks whether it would).
TEST_F(SaveGroups, AChangeWrittenBehindItsMessageReturnsToThePageWithItsLabel) {
  using Builder = CFSMGroup* (*)(CGDController*);
  struct SCase {
    const char* name;
    Builder build;
    const char* view;
    int kind;        // of the saving support: 1 progress, 3 bike set-ups, 4 telemetry
    uint16_t type;   // the slot type the page selects
    bool prepared;   // the caller makes the slots before the page opens
    const char* event;
    bool used;       // the slot holds a save before the change
    const char* label;
  };
  const Builder bike = [](CGDController* c) { return c->BuildGrpSaveBikeMng(); };
  const SCase kCases[] = {
      {"bike set-up saved", bike, "BikeSaveView", 3, 257, false, "SAVE_PROFILE", false, "SAVED"},
      {"bike set-up overwritten", bike, "BikeSaveView", 3, 257, false, "SAVE_PROFILE", true, "SAVED"},
      {"bike set-up deleted", bike, "BikeSaveView", 3, 257, false, "DELETE", true, "SAVE_FOCUSED"},
      {"telemetry saved", [](CGDController* c) { return c->BuildGrpSaveTelemetry(); }, "TelemetrySaveView", 4, 8,
       false, "SAVE_PROFILE", false, "REFRESH_VIEW"},
      {"telemetry deleted", [](CGDController* c) { return c->BuildGrpDeleteTelemetry(); }, "TelemetryDeleteView", 4,
       8, false, "DELETE", true, "REFRESH_VIEW"},
      {"championship deleted", [](CGDController* c) { return c->BuildGrpLoadCHMng(); }, "CHLoadSave", 1, 2, true,
       "DELETE", true, "LOADED"},
      {"weekend deleted", [](CGDController* c) { return c->BuildGrpLoadWEMng(); }, "WELoadSave", 1, 1, true,
       "DELETE", true, "LOADED"},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Restart();
    dialogs.pendingLabel.clear();
    controller->Init();
    data.Fill(c.type, 0x33);
    if (c.prepared) PrepareProgress();
    Enter(c.build(controller), {"BACK_MC", "DISABLED_MC", "END_RACE", "PROCEED", "PROCEED_MC", "SKIP_MC"});
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(path.back(), c.view);
    dialogs.pendingLabel.clear();
    CKD_SaveMngBase* slots = Support().GetSlotManager(c.kind);
    slots->SelectSlot(c.type, 0);
    if (c.used) {
      ASSERT_TRUE(slots->SaveCurrentSlot());
    }
    path.clear();
    controller->SetEvent(c.event, 1, 0);  // as the page posts it
    Settle();
    if (c.used) Press(2);  // "yes" to the question
    // The write's message, and the deleter's message after it, run out.
    for (int guard = 0; guard < 4 && dialogs.Page() && path.back() != c.view; ++guard) {
      OpenDialog();
      MessageTimeOver();
      if (path.back() != c.view && dialogs.Page()) {
        dialogs.Page()->Update(1.6f);
        PlayPage();
      }
    }
    EXPECT_EQ(path.back(), c.view) << "back on the page";
    EXPECT_EQ(dialogs.pendingLabel, c.label);
    EXPECT_EQ(slots->IsCurrentSlotUsed(), c.event != std::string("DELETE"));
  }
}

}  // namespace

namespace {

// The game's own data object: the database walks the flow's settings object
// in the profile, so what the player set before the autosave is back in a
// new controller's settings after the first load.
TEST_F(SaveGroups, TheSettingsTravelThroughTheAutosaveAndTheFirstLoad) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Create();  // the master data object from now on
  ASSERT_NE(db, nullptr);
  auto settingsOf = [this, db] {
    CVOSSettings* settings = controller->GetGameModel().GetSettings();
    db->SetSettingsObject(settings);
    return settings;
  };
  CVOSSettings* settings = settingsOf();
  ASSERT_NE(settings, nullptr);
  settings->SetVolume(0, 3);
  CVOSSettings::SGameSettings block = settings->GetCurrent();
  block.m_iOption15 = 15;
  settings->SetCurrent(block);
  controller->Init();
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  OpenDialog();
  MessageTimeOver();
  ASSERT_EQ(path.back(), "PROCEED_MC");

  Restart();
  settings = settingsOf();
  // Other values before the load, so the load must bring them back.
  settings->SetVolume(0, 9);
  block = settings->GetCurrent();
  block.m_iOption15 = 0;
  settings->SetCurrent(block);
  controller->Init();
  PrepareProgress();
  Enter(controller->BuildSettingsFirstLoad(), {"PROCEED_MC", "SKIP_MC"});
  EXPECT_EQ(path, (Path{"SettingsStart", "LoadSettings", "CheckExtraData", "SettingsEnd", "PROCEED_MC"}));
  Support().Progression().SelectSlot(0, 0);
  EXPECT_TRUE(Support().Progression().LoadCurrentSlot());
  EXPECT_EQ(settings->GetVolume(0), 3);
  EXPECT_EQ(settings->GetCurrent().m_iOption15, 15);
  db->SetSettingsObject(nullptr);
  CDB_QRBDatabase::Destroy();
}

}  // namespace

namespace {

// An autosave with the slots already made and the device known: the
// autosave flag alone decides whether the settings save is written.
TEST_F(SaveGroups, WithTheSlotsMadeTheAutosaveFlagDecidesTheWrite) {
  struct SCase {
    bool flag;
    Path path;
    bool written;
  } kCases[] = {
      {false, {"InitSlots", "UninitSlots", "SettingsEnd", "PROCEED_MC"}, false},
      {true, {"InitSlots", "SaveProfileData", "SaveSettingsDialog"}, true},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.flag);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) std::filesystem::remove_all(entry.path());
    Restart();
    controller->Init();
    PrepareProgress();
    Support().SetDeviceConnected();
    Support().SetAutosaveFlag(c.flag);
    Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
    EXPECT_EQ(path, c.path);
    if (c.written) {
      OpenDialog();
      MessageTimeOver();
      EXPECT_EQ(path.back(), "PROCEED_MC");
    }
    EXPECT_EQ(SaveFileWritten(m_dir), c.written);
  }
}

}  // namespace

namespace {

// The weekend's continue-or-anew question, walked on its own: each answer
// leaves by its exit, with the weekend's slot selected for the caller.
TEST_F(SaveGroups, TheWeekendQuestionContinuesStartsAnewOrGoesBack) {
  const Path kAsked = {"InitSlot", "SelectSlotForFirstLoad", "SettingsStart", "LoadSettingsDialog", "ConfirmLoad"};
  auto asked = [&kAsked](Path tail) {
    Path path = kAsked;
    path.insert(path.end(), tail.begin(), tail.end());
    return path;
  };
  struct SCase {
    const char* name;
    bool enabled;        // progress saving on
    bool settingsSaved;  // a settings save on the device
    bool weekendSaved;   // and a weekend in its first slot
    std::vector<int> buttons;
    Path path;
  };
  const SCase kCases[] = {
      {"saving disabled", false, false, false, {}, {"InitSlot", "DISABLED_MC"}},
      {"nothing saved", true, false, false, {},
       {"InitSlot", "SelectSlotForFirstLoad", "SettingsStart", "UninitSlotSkip", "SKIP_MC"}},
      {"back", true, true, false, {3}, asked({"UninitSlotBack", "BACK_MC"})},
      {"a new weekend", true, true, true, {2}, asked({"SlotFull", "CH_OVERWRITE"})},
      {"continue without a saved weekend", true, true, false, {1, 1, 3},
       asked({"NoGameSaved", "ConfirmLoad", "UninitSlotBack", "BACK_MC"})},
      {"continue the saved weekend", true, true, true, {1}, asked({"PROCEED_MC"})},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) std::filesystem::remove_all(entry.path());
    Restart();
    controller->Init();
    if (c.settingsSaved) {
      if (c.weekendSaved) {
        // The weekend goes into its slot; the autosave writes the slots
        // it finds made on a known device.
        PrepareProgress();
        data.Fill(1, 0x57);
        Support().Progression().SelectSlot(1, 0);
        ASSERT_TRUE(Support().Progression().SaveCurrentSlot());
        Support().SetDeviceConnected();
      }
      Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
      OpenDialog();
      MessageTimeOver();
      ASSERT_EQ(path.back(), "PROCEED_MC");
      Restart();
      controller->Init();
    }
    Support().Progression().SetEnabled(c.enabled);
    Enter(controller->BuildGrpLoadWEData(),
          {"PROCEED_MC", "SKIP_MC", "BACK_MC", "DISABLED_MC", "CH_OVERWRITE"});
    for (int button : c.buttons) Press(button);
    EXPECT_EQ(path, c.path);
    // Only continuing marks the saved weekend chosen: the weekend's group
    // then opens the slot page to load it instead of a new weekend.
    EXPECT_EQ(Support().IsSavedGameChosen(), path.back() == "PROCEED_MC");
    Support().SetSavedGameChosen(false);
    if (path.back() == "PROCEED_MC" || path.back() == "CH_OVERWRITE") {
      EXPECT_EQ(Support().GetSelectedKind(), 1) << "left started for the caller";
      EXPECT_EQ(Support().Progression().GetCurrentTypeId(), 1) << "the weekend's slots";
    } else {
      EXPECT_EQ(Support().GetSelectedKind(), 0);
    }
  }
}

// The weekend question asked again after the device changed under it: the
// slots are made anew and the settings read again before it comes back.
TEST_F(SaveGroups, ADeviceChangeUnderTheWeekendQuestionReloadsFirst) {
  controller->Init();
  Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
  OpenDialog();
  MessageTimeOver();
  ASSERT_EQ(path.back(), "PROCEED_MC");
  Restart();
  CKD_PCSaveGameMng::UseDevice(&device);
  controller->Init();
  Enter(controller->BuildGrpLoadWEData(), {"PROCEED_MC", "SKIP_MC", "BACK_MC", "DISABLED_MC", "CH_OVERWRITE"});
  ASSERT_EQ(path.back(), "ConfirmLoad");
  OpenDialog();
  path.clear();
  device.changed = true;  // the watching question notices
  PlayPage();
  EXPECT_EQ(path, (Path{"ResetSlot", "SettingsStart", "LoadSettingsDialog", "ConfirmLoad"}));
  EXPECT_EQ(Support().Progression().GetCurrentTypeId(), 1) << "still the weekend's slots";
  CKD_PCSaveGameMng::UseDevice(nullptr);
}

// A slot page after the save device changed under it: the slots are made
// anew and the settings read again; the page is then shown its saves, or
// told there are none and sent away.
TEST_F(SaveGroups, ADeviceChangeOnASlotPageReloadsTheSlots) {
  using Builder = CFSMGroup* (*)(CGDController*);
  const Builder championship = [](CGDController* c) { return c->BuildGrpLoadCHMng(); };
  const Builder weekend = [](CGDController* c) { return c->BuildGrpLoadWEMng(); };
  struct SCase {
    const char* name;
    Builder build;
    const char* page;
    uint16_t type;
    const char* empty;  // the message with no save left
    bool used;          // the device holds a save of the page's kind
    bool underDialog;   // the change comes while the delete question is open
  };
  const SCase kCases[] = {
      {"championship page, no save", championship, "CHLoadSave", 2, "SAVE_CHSLOTSEMPTY#0", false, false},
      {"weekend page, no save", weekend, "WELoadSave", 1, "SAVE_WESLOTSEMPTY#0", false, false},
      {"championship page, a save", championship, "CHLoadSave", 2, nullptr, true, false},
      {"weekend delete question", weekend, "WELoadSave", 1, nullptr, true, true},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) std::filesystem::remove_all(entry.path());
    Restart();
    controller->Init();
    if (c.used) {  // a save of the page's kind, written with the settings
      PrepareProgress();
      data.Fill(c.type, 0x61);
      Support().Progression().SelectSlot(c.type, 0);
      ASSERT_TRUE(Support().Progression().SaveCurrentSlot());
      Support().SetDeviceConnected();
    }
    Enter(controller->BuildSetAutoSave(), {"PROCEED_MC", "DISABLED_MC"});
    OpenDialog();
    MessageTimeOver();
    ASSERT_EQ(path.back(), "PROCEED_MC");
    Restart();
    CKD_PCSaveGameMng::UseDevice(&device);
    controller->Init();
    PrepareProgress();
    Support().GetFirstMemDevice();  // as the mode's entry leaves it
    if (c.used) {  // the caller read the save before the page opens
      Enter(controller->BuildSettingsLoadSkipCore(), {"PROCEED_MC", "SKIP_MC", "BACK_MC"});
      ASSERT_EQ(path.back(), "PROCEED_MC");
    }
    Support().Progression().SelectType(c.type);  // as the mode's entry leaves it
    dialogs.pendingLabel.clear();
    Enter(c.build(controller), {"PROCEED_MC", "SKIP_MC", "BACK_MC"});
    ASSERT_EQ(path, (Path{c.page}));
    if (c.underDialog) {
      Support().Progression().SelectSlot(c.type, 0);
      controller->SetEvent("DELETE", 1, 0);  // as the page posts it
      Settle();
      ASSERT_EQ(path.back(), "WarningDelete");
      OpenDialog();
    }
    path.clear();
    device.changed = true;
    if (c.underDialog) {
      PlayPage();  // the watching question notices
    } else {
      // As the page does each frame: it asks, and refreshes on a change.
      ASSERT_TRUE(Support().CheckDeviceChanged());
      controller->SetEvent("REFRESH", 1, 0);
      Settle();
    }
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), "ReRefresh");
    EXPECT_NE(std::find(path.begin(), path.end(), "SettingsStart"), path.end()) << "the settings are read again";
    if (c.used) {
      EXPECT_EQ(path.back(), c.page);
      EXPECT_EQ(dialogs.pendingLabel, "SAVE_FOCUSED");
      EXPECT_EQ(Support().Progression().CountUsedSlots(), 1u);
      continue;
    }
    ASSERT_EQ(path.back(), "NoSavedData");
    OpenDialog();
    ASSERT_NE(dialogs.Page(), nullptr);
    EXPECT_EQ(flowtest::DialogTextOf(dialogs.Page()->m_MessageText.m_oText), c.empty);
    path.clear();
    Press(1);
    EXPECT_EQ(path, (Path{c.page}));
    EXPECT_EQ(dialogs.pendingLabel, "EXIT");
    dialogs.pendingLabel.clear();
    controller->SetEvent("EXIT", 1, 0);  // the page posts its label
    Settle();
    EXPECT_EQ(path, (Path{c.page, "UninitSlotBack", "BACK_MC"}));
    EXPECT_EQ(Support().GetSelectedKind(), 0);
  }
  CKD_PCSaveGameMng::UseDevice(nullptr);
}

}  // namespace

namespace {

// The saver asked to write after a change: a refused write offers retry,
// and giving up still leaves by "PROCEED_MC" (the change stays unsaved).
TEST_F(SaveGroups, TheSaverRetriesARefusedWriteAndGivesUp) {
  controller->Init();
  PrepareProgress();
  device.refuseWrites = true;
  CKD_PCSaveGameMng::UseDevice(&device);
  Enter(controller->BuildSettingsSaverCore(), {"PROCEED_MC", "BACK_MC"});
  ASSERT_EQ(path.back(), "SaveSettingsDialog");
  OpenDialog();
  PlayPage();
  ASSERT_EQ(path.back(), "SaveSettingsFailed");
  path.clear();
  Press(1);
  EXPECT_EQ(path, (Path{"SaveSettingsDialog"})) << "retry";
  OpenDialog();
  PlayPage();
  ASSERT_EQ(path.back(), "SaveSettingsFailed");
  path.clear();
  Press(2);
  EXPECT_EQ(path, (Path{"AutoSEnab", "PROCEED_MC"}));
  EXPECT_FALSE(SaveFileWritten(m_dir));
  CKD_PCSaveGameMng::UseDevice(nullptr);
}

// The device changes while a saver's watching dialog says it is missing:
// the saver gives up, and with the autosave flag set turns the kind's
// saving off first.
TEST_F(SaveGroups, ADeviceChangeUnderASaversDialogGivesUp) {
  using Builder = CFSMGroup* (*)(CGDController*);
  struct SCase {
    const char* name;
    Builder build;
    bool flag;
    Path path;
  };
  const Builder saver = [](CGDController* c) { return c->BuildSettingsSaverCore(); };
  const Builder deleteSaver = [](CGDController* c) { return c->BuildSettingsDeleteSaver(); };
  const SCase kCases[] = {
      {"saver, autosave on", saver, true, {"BWarnAutoSDis", "BACK_MC"}},
      {"saver, autosave off", saver, false, {"BACK_MC"}},
      {"delete saver, autosave on", deleteSaver, true, {"BWarnAutoSDis", "BACK_MC"}},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Restart();
    controller->Init();
    PrepareProgress();
    Support().SetAutosaveFlag(c.flag);
    device.connected = false;
    CKD_PCSaveGameMng::UseDevice(&device);
    Enter(c.build(controller), {"PROCEED_MC", "BACK_MC"});
    ASSERT_EQ(path.back(), "NoDevice") << "the saver's missing device reaches its dialog";
    OpenDialog();
    path.clear();
    device.connected = true;
    device.changed = true;
    PlayPage();
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(Support().Progression().IsEnabled(), !c.flag);
    CKD_PCSaveGameMng::UseDevice(nullptr);
  }
}

}  // namespace

namespace {

// A telemetry slot that cannot be written (the page names a slot its list
// no longer has): the page gets a fresh list.
TEST_F(SaveGroups, ATelemetrySlotThatCannotBeWrittenRefreshesTheList) {
  controller->Init();
  data.Fill(8, 0x2C);
  Enter(controller->BuildGrpSaveTelemetry(), {"PROCEED", "END_RACE"});
  ASSERT_EQ(path.back(), "TelemetrySaveView");
  dialogs.pendingLabel.clear();
  Support().Telemetry().SelectSlot(8, 99);
  path.clear();
  controller->SetEvent("SAVE_PROFILE", 1, 0);  // as the page posts it
  Settle();
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path[0], "SaveGame");
  EXPECT_EQ(path[1], "ReRefresh");
  EXPECT_EQ(path.back(), "TelemetrySaveView");
  EXPECT_EQ(dialogs.pendingLabel, "REFRESH_VIEW");
  EXPECT_EQ(Support().Telemetry().CountUsedSlots(), 0u);
}

}  // namespace
