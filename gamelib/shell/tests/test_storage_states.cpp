// The storage-device states against the real saving support over a fake
// memory device: each device answer and saving-support result becomes the
// one event the state posts, and the device-connected flag moves as the
// save flows expect.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/saves/SaveGame.h"
#include "gamelib/files/tests/test_save_util.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/saves/CGDControllerStorageStates.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/tests/FlowFakes.h"

namespace {

// A device with the answers the hard disk never gives. Saves themselves go
// to the hard-disk device under the fixture's scratch root unless an open
// result is forced.
class FakeMemDevice : public CAbsMemDevice {
 public:
  // The media switch answers here; the "no medium" row turns it off.
  bool IsRemovable() override { return media; }
  bool IsConnected() override { return connected; }
  // Fixed, since no test here varies it.
  bool IsLocked() override { return false; }
  bool IsFormatted() override { return formatted; }
  bool IsAvailable() override { return usable; }
  // With room the hard disk works out the answer itself. Without it the shortage goes into needed
  // and the call fails, so needed must point somewhere in that case.
  bool CheckSpaceForSave(const char16_t* name, uint32_t size, int flag, uint32_t* needed, int kind) override {
    if (room) return HD().CheckSpaceForSave(name, size, flag, needed, kind);
    *needed = missing;
    return false;
  }
  // Finding and creating are passed on unchanged; only the opening of a save can be forced.
  int FindSaveGame(CAbsSaveGame** save, const char16_t* name, const char* folder) override {
    return HD().FindSaveGame(save, name, folder);
  }
  int CreateSaveGame(CAbsSaveGame** save, const char16_t* name, const char16_t* second, int kind, const char* text,
                     int overwrite) override {
    return HD().CreateSaveGame(save, name, second, kind, text, overwrite);
  }
  int OpenSaveGame(CAbsSaveGame** save, const char16_t* name, const char* folder) override {
    // A code of zero or more is returned in place of the hard disk's answer. The rows below use 7
    // for no save, 2 for a corrupt one and 6 for a failure.
    if (openCode >= 0) {
      *save = nullptr;
      // The save pointer was set to null first, so the caller is not left with an old object
      // beside the forced code.
      return openCode;
    }
    return HD().OpenSaveGame(save, name, folder);
  }
  static CKD_PCMemDeviceHD& HD() { return CKD_PCMemDeviceHD::Instance(); }

  // By default the device is in good order, so a test switches off just the answer it is about.
  bool connected = true, media = true, usable = true, formatted = true, room = true;
  int openCode = -1;  // -1: the hard disk's answer
  uint32_t missing = 3;
};

class StorageStates : public flowtest::FlowEnv {
 protected:
  // The base setup runs first because the save root is taken from its scratch folder. Tests also
  // call TearDown and SetUp themselves to start again within one test, so the pair has to work
  // repeatedly.
  void SetUp() override {
    flowtest::FlowEnv::SetUp();
    CKD_PCMemDeviceHD::Instance().SetSaveRoot(m_dir.c_str());
    // A fixed amount of free space keeps the space check independent of the machine's real disk.
    CKD_PCMemDeviceHD::Instance().OverrideFreeBytes(1e9);
    // The save manager keeps a pointer to a member of this fixture, and so does the next call,
    // which is why TearDown sets both back to null before the fixture goes away.
    CKD_PCSaveGameMng::UseDevice(&device);
    CKD_SaveMngBase::SetMasterDataObject(&data);
  }
  void TearDown() override {
    CKD_PCSaveGameMng::UseDevice(nullptr);
    CKD_SaveMngBase::SetMasterDataObject(nullptr);
    CKD_PCMemDeviceHD::Instance().OverrideFreeBytes(-1.0);
    CKD_PCMemDeviceHD::Instance().SetSaveRoot(nullptr);
    flowtest::FlowEnv::TearDown();
  }
  // Looked up on each call, so it stays right after a test has torn the fixture down and set it up
  // again.
  CVOS_SavingSupport& Support() { return *controller->GetSavingSupport(); }
  // Enters the state in a fresh machine and answers the event it posted.
  std::string Enter(CFSMState* state) {
    state->SetName("storage");
    // The loop below ends once the state is current or Update returns false. Its limit of 16 steps
    // makes a machine that never arrives fail the comparison and not hang.
    Start(state, {});
    // Up to the entry; the event is still pending there.
    for (int guard = 0; guard < 16 && controller->GetCurrentState() != state && controller->Update(0.0f); ++guard) {
    }
    // The result is an empty string when the state posted nothing, which the waiting state's test
    // relies on.
    return Event();
  }
  // A settings save of the progression manager on the scratch root.
  void WriteProgressionSave() {
    // Kind 1 is the progression manager. It is selected and given its slot objects and device
    // before the settings file is written.
    Support().Init();
    Support().SelectSlotManager(1);
    Support().Progression().CreateSlotObjects();
    Support().GetFirstMemDevice();
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(Support().SaveSettingsFile());
  }

  FakeMemDevice device;
  CFakeSlotData data;
};

// One row holds the device's answers, the connected flag as it was before the state is entered,
// and the event expected from each of the two states.
struct SDeviceCase {
  const char* name;
  bool connected, media, usable, formatted, room;
  int openCode;
  bool flagBefore;
  const char* loader;  // CMCSaveGameLoader
  const char* saver;   // CMCSettingsSaver
};

TEST_F(StorageStates, DeviceAnswersBecomeOneEventPerState) {
  // The loader answers MCPROCEED in the rows where the flag was set: disconnected, unformatted and
  // no save. The saver still reports the first two as problems, and only turns "no save, room"
  // from MCISDIFFERENT into MCSAVESETTINGS. A lack of room outranks a corrupt save for the saver,
  // which answers MCNOTSPACE, while the loader still answers MCDATACORRUPT.
  const SDeviceCase cases[] = {
      {"disconnected", false, true, true, true, true, -1, false, "MCNODEVICE", "MCNODEVICE"},
      {"disconnected, was connected", false, true, true, true, true, -1, true, "MCPROCEED", "MCNODEVICE"},
      {"no medium", true, false, true, true, true, -1, false, "MCNOPREVIUSSAVE", "MCISDIFFERENT"},
      {"damaged", true, true, false, true, true, -1, false, "MCDAMAGED", "MCDAMAGED"},
      {"unformatted", true, true, true, false, true, -1, false, "MCNOPREVIUSSAVE", "MCNOFORMAT"},
      {"unformatted, was connected", true, true, true, false, true, -1, true, "MCPROCEED", "MCNOFORMAT"},
      {"no save, room", true, true, true, true, true, 7, false, "MCNOPREVIUSSAVE", "MCISDIFFERENT"},
      {"no save, room, was connected", true, true, true, true, true, 7, true, "MCPROCEED", "MCSAVESETTINGS"},
      {"no save, no room", true, true, true, true, false, 7, false, "MCNOPREVIUSSAVE", "MCNOTSPACE"},
      {"corrupt", true, true, true, true, true, 2, false, "MCDATACORRUPT", "MCDATACORRUPT"},
      {"corrupt, no room", true, true, true, true, false, 2, false, "MCDATACORRUPT", "MCNOTSPACE"},
      {"failure, no room", true, true, true, true, false, 6, false, "MCNOTSPACE", "MCNOTSPACE"},
      {"failure, room", true, true, true, true, true, 6, false, "MCLOADFAILED", "MCLOADFAILED"},
  };
  for (const SDeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int which = 0; which < 2; ++which) {
      // The framework has already run SetUp once, so tearing down first keeps the calls paired.
      // Both states of a row start from a fresh environment, and the last one is closed by the
      // framework.
      TearDown();
      SetUp();
      device.connected = c.connected;
      device.media = c.media;
      device.usable = c.usable;
      device.formatted = c.formatted;
      device.room = c.room;
      device.openCode = c.openCode;
      controller->Init();
      Support().SelectSlotManager(1);
      // Set only for the "was connected" rows, after the slot manager is selected and before the
      // state runs.
      if (c.flagBefore) Support().SetDeviceConnected();
      // The two arms need a common pointer type; with the cast on the first, the second converts
      // to the base class.
      CFSMState* state = which == 0 ? static_cast<CFSMState*>(Own(new CGDController::CMCSaveGameLoader))
                                    : Own(new CGDController::CMCSettingsSaver);
      EXPECT_EQ(Enter(state), which == 0 ? c.loader : c.saver) << (which == 0 ? "loader" : "saver");
    }
  }
}

TEST_F(StorageStates, TheHardDiskAnswersNoMediumOnceItsQuestionsAreReached) {
  // Null takes the fake out and leaves the hard disk as the device, still under the scratch root.
  CKD_PCSaveGameMng::UseDevice(nullptr);
  controller->Init();
  Support().SelectSlotManager(1);
  device.openCode = 2;  // not used: the hard disk answers for itself
  // A missing medium leads to the same event as a missing save, so the medium is checked
  // separately below.
  EXPECT_EQ(Enter(Own(new CGDController::CMCAutoSaveSettLoader)), "MCNOPREVIUSSAVE");
  EXPECT_FALSE(CKD_PCMemDeviceHD::Instance().IsMediaPresent());
}

TEST_F(StorageStates, AReadableSettingsSaveIsReadyToLoad) {
  controller->Init();
  WriteProgressionSave();
  // Cleared so that the flag found at the end must have been set by the state itself.
  Support().ClearDeviceConnected();
  EXPECT_EQ(Enter(Own(new CGDController::CMCSaveGameLoader)), "MCLOADSETTINGS");
  EXPECT_TRUE(Support().IsDeviceConnected());
}

TEST_F(StorageStates, AutoSaveLoaderRemakesTheSlotsWhenTheDeviceWasNotSeen) {
  controller->Init();
  Support().Init();
  Support().SelectSlotManager(1);
  Support().Progression().CreateSlotObjects();
  // This selection is a marker: slot objects that were kept would still have slot 2 current.
  Support().Progression().SelectSlot(1, 2);
  device.openCode = 7;
  EXPECT_EQ(Enter(Own(new CGDController::CMCAutoSaveSettLoader)), "MCNOPREVIUSSAVE");
  // Rebuilt: the selection made before is gone.
  EXPECT_TRUE(Support().Progression().HasSlotObjects());
  // Slot objects exist but none is selected, which is how newly made ones differ from those set up
  // above.
  EXPECT_EQ(Support().Progression().GetCurrentSlot(), -1);
}

TEST_F(StorageStates, SettingsSaverWithoutADeviceStillAnswers) {
  device.connected = false;
  controller->Init();
  // The saving support is not initialized and no slot objects are made here, so the saver has to
  // post its event without them.
  Support().SelectSlotManager(1);
  EXPECT_EQ(Enter(Own(new CGDController::CMCSettingsSaver)), "MCNODEVICE");
}

TEST_F(StorageStates, InitSlotManagerOutcomes) {
  controller->Init();
  auto* init = Own(new CGDController::CInitSlotManager);
  init->m_iSaveKind = 3;
  Support().GetSlotManager(3)->SetEnabled(false);
  EXPECT_EQ(Enter(init), "DISABLED");
  // A disabled manager is not left selected, and the next check shows that no reference to the
  // save-game manager is held either.
  EXPECT_EQ(Support().GetSelectedKind(), 0);
  EXPECT_EQ(CKD_PCSaveGameMng::GetReferenceCount(), 0u);

  TearDown();
  SetUp();
  controller->Init();
  init = Own(new CGDController::CInitSlotManager);
  init->m_iSaveKind = 1;
  // The slot type given to the state is the one found current after it has run.
  init->m_iSlotType = 2;
  EXPECT_EQ(Enter(init), "PROCEED");
  EXPECT_TRUE(Support().Progression().HasSlotObjects());
  EXPECT_EQ(Support().Progression().GetCurrentTypeId(), 2);
  // Slots kept from a connected device are not loaded again.
  controller->GetTag(0).ClearEvent();
  // The earlier PROCEED was cleared just before, so the event read next can only come from the
  // second entry.
  Support().SetDeviceConnected();
  // Called directly because Enter would start the machine again.
  init->OnEnter();
  EXPECT_EQ(Event(), "SKIP_LOAD");
}

TEST_F(StorageStates, OperationsStartTheMessageTimer) {
  controller->Init();
  WriteProgressionSave();
  // Leaves a save open for the state to read; the last check shows that the state closes it.
  Support().OpenSaveGame();
  EXPECT_EQ(Enter(Own(new CGDController::CMCLoadSettings)), "MCPROCEED");
  EXPECT_TRUE(controller->m_bTimerActive);
  // The 1.5 seconds are what CMCWaitEndMessage later waits out.
  EXPECT_FLOAT_EQ(controller->m_fTimer, 1.5f);
  EXPECT_EQ(Support().GetOpenSave(), nullptr);  // closed after the load
}

TEST_F(StorageStates, AutoSaveWithoutAWeekendSlotSavesTheSettingsOnly) {
  controller->Init();
  Support().Progression().CreateSlotObjects();
  // Mode 3 is set with no slot selected, so the weekend save has no slot to go to. The state
  // reports this once and still posts MCPROCEED.
  database.mode = 3;
  unsigned reports = Shell::GetReportCount();
  EXPECT_EQ(Enter(Own(new CGDController::CMCAutoSaveSettSaver)), "MCPROCEED");
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);
  // Type 0 is the settings slot type, so the settings were the last thing worked on.
  EXPECT_EQ(Support().Progression().GetCurrentTypeId(), 0);
}

TEST_F(StorageStates, AFinishedChampionshipFreesItsSlot) {
  controller->Init();
  CKD_SaveMngSettWeekChamp& progress = Support().Progression();
  progress.CreateSlotObjects();
  // Fills slot 1 of type 2 first; without a used slot the final check would pass even if the state
  // did nothing.
  progress.SelectSlot(2, 1);
  ASSERT_TRUE(progress.SaveCurrentSlot());
  progress.m_uCurrentChampionshipSlot = 1;
  database.mode = 4;
  database.championshipFinished = true;
  // Both numbers become 6: the current event equals the number of events, in agreement with the
  // finished flag.
  database.championshipEvent = database.championshipEvents = 6;
  EXPECT_EQ(Enter(Own(new CGDController::CMCAutoSaveSettSaver)), "MCPROCEED");
  // Selected again because the state may leave another slot current, and the check looks only at
  // the current one.
  progress.SelectSlot(2, 1);
  EXPECT_FALSE(progress.IsCurrentSlotUsed());
}

}  // namespace

namespace {

// Adds nothing to the fixture; the derived class gives these tests a suite name of their own.
class SlotStates : public StorageStates {};

TEST_F(SlotStates, LoaderAndSaverWorkOnTheCurrentSlot) {
  controller->Init();
  CKD_SaveMngSettWeekChamp& progress = Support().Progression();
  progress.CreateSlotObjects();
  Support().SelectSlotManager(1);
  // Three slot types and none selected: nothing to load.
  EXPECT_EQ(Enter(Own(new CGDController::CGameLoader)), "BACK");
  // The machine has run once already, so the second half starts in a new environment and makes its
  // slots again.
  TearDown();
  SetUp();
  controller->Init();
  Support().Progression().CreateSlotObjects();
  Support().SelectSlotManager(1);
  Support().Progression().SelectSlot(1, 2);
  // Saving is what makes the slot used, and the loader and the brazer below depend on that.
  EXPECT_EQ(Enter(Own(new CGDController::CGameSaver)), "PROCEED");
  EXPECT_TRUE(Support().Progression().IsCurrentSlotUsed());
  controller->GetTag(0).ClearEvent();
  // From here the states are added to the running controller and entered by hand, so that they
  // work on the slot just saved. The event is cleared before each one, since all three answer
  // PROCEED.
  CGDController::CGameLoader loader;
  controller->AddState(&loader);
  loader.OnEnter();
  EXPECT_EQ(Event(), "PROCEED");
  controller->GetTag(0).ClearEvent();
  CGDController::CGameBrazer brazer;
  controller->AddState(&brazer);
  // Empties the current slot: it was used after the saver and is unused after this call.
  brazer.OnEnter();
  EXPECT_EQ(Event(), "PROCEED");
  EXPECT_FALSE(Support().Progression().IsCurrentSlotUsed());
}

TEST_F(SlotStates, SettingsLoadAndTheEndOfTheMessage) {
  controller->Init();
  EXPECT_EQ(Enter(Own(new CGDController::CLoadSettings)), "BACK");  // no slots yet
  TearDown();
  SetUp();
  controller->Init();
  Support().Progression().CreateSlotObjects();
  // Type 0 is the settings type. Its slot is saved first, so that the state has something to load.
  Support().Progression().SelectSlot(0, 0);
  ASSERT_TRUE(Support().Progression().SaveCurrentSlot());
  EXPECT_EQ(Enter(Own(new CGDController::CLoadSettings)), "PROCEED");
  // The message timer holds "MCPROCEED" back until it runs out.
  TearDown();
  SetUp();
  controller->Init();
  // The timer is started before the state is entered, so the state finds it running and posts
  // nothing yet.
  controller->StartMessageTimer(1.5f);
  EXPECT_EQ(Enter(Own(new CGDController::CMCWaitEndMessage)), "");
  // The second argument moves the timer: 2.0 is more than the 1.5 it was started with, so this one
  // frame runs it out.
  controller->RaceFrame(0.0f, 2.0f);
  EXPECT_EQ(Event(), "MCPROCEED");
}

TEST_F(SlotStates, UninitSlotManagerReleasesTheSlotsAndTheSavingSupport) {
  controller->Init();
  Support().Init();
  // The one reference comes from the Init above; the state has to give it back for the count to
  // reach 0 at the end.
  EXPECT_EQ(CKD_PCSaveGameMng::GetReferenceCount(), 1u);
  // Kind 2 is the ghost manager, so the state releases the slots of the selected manager and then
  // clears the selection.
  Support().SelectSlotManager(2);
  Support().Ghosts().CreateSlotObjects();
  EXPECT_EQ(Enter(Own(new CGDController::CUninitSlotManager)), "PROCEED");
  EXPECT_FALSE(Support().Ghosts().HasSlotObjects());
  EXPECT_EQ(Support().GetSelectedKind(), 0);
  EXPECT_EQ(CKD_PCSaveGameMng::GetReferenceCount(), 0u);
}

TEST_F(SlotStates, AGhostIsWorthSavingWhenNothingBetterIsStored) {
  controller->Init();
  // A plain state is enough here; the condition only needs one that belongs to the controller.
  CFSMState* state = Own(new CFSMState);
  controller->AddState(state);
  CKD_SaveMngGhosts& ghosts = controller->GetSavingSupport()->Ghosts();
  EXPECT_FALSE(IsGhostWorthSaving(state)) << "no new lap";
  race.newLap = 61.0f;
  EXPECT_TRUE(IsGhostWorthSaving(state)) << "no ghost slots read yet";
  ghosts.CreateSlotObjects();
  // Saving slot 0 makes the manager initialized while the track's own slot, 2, stays empty. That
  // separates "nothing stored for this track" from "nothing read yet".
  ghosts.SelectSlot(48, 0);
  ASSERT_TRUE(ghosts.SaveCurrentSlot());
  ASSERT_TRUE(ghosts.IsInitialized());
  database.hasGhostSlot = true;
  EXPECT_TRUE(IsGhostWorthSaving(state)) << "the track's slot is empty";
  ghosts.SelectSlot(48, 2);
  ASSERT_TRUE(ghosts.SaveCurrentSlot());
  // The new lap is 61.0: a stored 60.0 is faster, so the ghost is not worth saving, while the
  // stored 62.0 below is slower and gives way to it.
  race.storedLap = 60.0f;
  EXPECT_FALSE(IsGhostWorthSaving(state)) << "the stored ghost is faster";
  race.storedLap = 62.0f;
  EXPECT_TRUE(IsGhostWorthSaving(state));
  ghosts.FreeSlotObjects();
}

}  // namespace

namespace {

TEST_F(SlotStates, GhostSaverWritesTheTracksGhostSlot) {
  controller->Init();
  Support().Ghosts().CreateSlotObjects();
  EXPECT_EQ(Enter(Own(new CGDController::CGhostSaver)), "BACK") << "no ghost slot for the track";
  TearDown();
  SetUp();
  controller->Init();
  Support().Ghosts().CreateSlotObjects();
  // With a ghost slot for the track the state picks manager kind 2, type 48 and slot 2 by itself;
  // the test selects none of them.
  database.hasGhostSlot = true;
  EXPECT_EQ(Enter(Own(new CGDController::CGhostSaver)), "PROCEED");
  EXPECT_EQ(Support().GetSelectedKind(), 2);
  EXPECT_EQ(Support().Ghosts().GetCurrentTypeId(), 48);
  EXPECT_EQ(Support().Ghosts().GetCurrentSlot(), 2);
  EXPECT_TRUE(Support().Ghosts().IsCurrentSlotUsed());
}

}  // namespace
