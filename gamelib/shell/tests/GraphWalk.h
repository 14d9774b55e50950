// The game's whole flow graph (the root graph with every group beneath it)
// run against the faked neighbours: events are posted as the pages, the
// race and the dialogs would post them, each frame's end is played
// (engine synchronisation point, race frame), and the walk is read back as
// the states it came to rest in and as the state-path dump.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/tests/test_save_util.h"
#include "gamelib/shell/app/CQRB09App.h"
#include "gamelib/shell/tests/DialogFakes.h"

namespace flowtest {

class GraphWalk : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    delete controller;
    controller = new ORV::CQRB09Flow();
    scene.walks = false;  // camera animations end at once
    // A table's cases run the fixture again: the fakes start anew too.
    SetMode(0);
    scene.resourcesReady = scene.boxReady = scene.boxLoaded = false;
    dialogs.pendingLabel.clear();
    path.clear();
    // Saves go to the fixture's folder, on a disk with room.
    CKD_PCMemDeviceHD::Instance().SetSaveRoot(m_dir.c_str());
    CKD_PCMemDeviceHD::Instance().OverrideFreeBytes(1e9);
    CKD_SaveMngBase::SetMasterDataObject(&saveData);
  }
  void TearDown() override {
    delete controller;  // the graph goes while the save device is still set up
    controller = nullptr;
    CKD_PCProfileMng::DestroyInstance();  // the next controller starts without a profile
    app.background.m_poCurrentBackground = nullptr;  // it named a state of the graph just gone
    CKD_PCSaveGameMng::UseDevice(nullptr);
    CKD_SaveMngBase::SetMasterDataObject(nullptr);
    CKD_PCMemDeviceHD::Instance().OverrideFreeBytes(-1.0);
    CKD_PCMemDeviceHD::Instance().SetSaveRoot(nullptr);
    DialogEnv::TearDown();
  }
  // The start-up to the menus: past the save-space check (the disk has
  // room), the legal notice, the two splashes and the intro each end with
  // "PROCEED" (their pages post it), and the first loading screen reports
  // its render-only mode.
  void Boot() {
    controller->Init();
    Settle();
    for (const char* event : {"PROCEED", "PROCEED", "PROCEED", "PROCEED", "ZMODE_ONLYRNDR"}) Post(event);
  }
  // Booted to the main page: the box is ready, saving is off.
  void BootToMainPage() {
    Boot();
    Post("ZMODE_NORMAL");
    scene.resourcesReady = scene.boxReady = scene.boxLoaded = true;
    Post("BTN_start");
    ASSERT_EQ(Current(), "ZMainPage");
    DisableSaving();
  }
  // Runs the machine to rest, noting each state a step comes to rest in.
  void Settle() {
    for (int guard = 0; guard < 256 && controller->Update(0.0f); ++guard) {
      CKD_FSMTag& tag = controller->GetTag(0);
      if (tag.m_iPhase != CKD_FSMTag::ePhase_Idle || !tag.m_poCurrent) continue;
      std::string name = tag.m_poCurrent->GetName();
      if (path.empty() || path.back() != name) path.push_back(name);
    }
  }
  void Post(const char* event) {
    controller->SetEvent(event, 1, 0);
    Settle();
  }
  // The end of a frame: the engine's synchronisation point (waiting
  // operations complete), the race frame; then the next frame's walk.
  void Frame() {
    engine.GetThreadManager().SynchronizeMT();
    engine.GetThreadManager().UpdateMT();
    engine.GetThreadManager().SynchronizeMT();
    controller->RaceFrame(0.0f, 0.016f);
    Settle();
  }
  // The menu view plays its pending label as an event.
  void PlayLabel() {
    std::string label = dialogs.pendingLabel;
    dialogs.pendingLabel.clear();
    if (!label.empty()) Post(label.c_str());
  }
  std::string Current() {
    CFSMState* state = controller->GetCurrentState();
    return state ? state->GetName() : "";
  }
  // The path beneath the root graph's resource states (fonts, the dialog
  // movie, the RAM-drive cache, the menu pages), which hold the menus and
  // races alike.
  std::string StatePath() {
    std::string path = FullStatePath();
    for (const char* resource : {"PLYXPreLoad/", "PLYXFonts/", "PlyxFileCaching/", "RamDriveCache/", "PlyxMenu/"})
      if (path.compare(0, std::strlen(resource), resource) == 0) path.erase(0, std::strlen(resource));
    return path;
  }
  std::string FullStatePath() {
    char out[512];
    controller->GetStatePath(out, sizeof out);
    return out;
  }
  // The states come to rest in since the last call.
  std::vector<std::string> Walked() {
    std::vector<std::string> out;
    out.swap(path);
    return out;
  }
  // Every kind of save disabled: the storage groups answer "DISABLED" at once.
  void DisableSaving() {
    for (int kind = 1; kind <= 4; ++kind) controller->GetSavingSupport()->GetSlotManager(kind)->SetEnabled(false);
  }
  void SetMode(int32_t mode, int32_t session = 0) {
    database.mode = mode;
    database.session = session;
  }

  std::vector<std::string> path;
  CFakeSlotData saveData;
};

}  // namespace flowtest
