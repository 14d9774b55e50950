// The saving support over the hard-disk device in a temporary save root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "gamelib/files/saves/SaveGame.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/files/tests/test_save_util.h"

namespace {

// Runs the saving support against a hard-disk device whose root is a temporary folder. State moves
// in two stages: a slot save copies the data object into the slot of a manager, and
// SaveSettingsFile writes the image of the selected manager to disk. Reading goes back the same
// way, by opening the save, loading it into the slots and then loading a slot. The fixture has to
// set the data object, initialise the support, look up the device and mark it connected, in that
// order, before a test begins.
class SavingSupport : public CTempSaveRoot {
 protected:
  void SetUp() override {
    CTempSaveRoot::SetUp();
    CKD_SaveMngBase::SetMasterDataObject(&m_data);
    ASSERT_TRUE(m_support.Init());
    ASSERT_EQ(m_support.GetFirstMemDevice(), &Device());
    m_support.SetDeviceConnected();
  }
  void TearDown() override {
    // Resets the support while the data object is still set and the folder still exists.
    m_support.ResetAll();
    CKD_SaveMngBase::SetMasterDataObject(nullptr);
    CTempSaveRoot::TearDown();
  }
  // Puts the data object's state for id into a slot of the selected kind.
  void SaveSlot(int kind, uint16_t id, int16_t slot, uint8_t fill) {
    // Does not select the manager for file work, so a test must call SelectSlotManager itself
    // before it saves to disk.
    CKD_SaveMngBase* m = m_support.GetSlotManager(kind);
    m->CreateSlotObjects();
    m->SelectSlot(id, slot);
    m_data.Fill(id, fill);
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(m->SaveCurrentSlot());
  }

  // Declared before the support, so it is destroyed after the managers that use it.
  CFakeSlotData m_data{16};
  CVOS_SavingSupport m_support;
};

TEST_F(SavingSupport, KindsAndTheirManagers) {
  EXPECT_EQ(m_support.GetSlotManager(1), &m_support.Progression());
  EXPECT_EQ(m_support.GetSlotManager(4), &m_support.Telemetry());
  // Kinds run from 1 to 4; the numbers on either side give null.
  EXPECT_EQ(m_support.GetSlotManager(0), nullptr);
  EXPECT_EQ(m_support.GetSlotManager(5), nullptr);
  m_support.SelectSlotManager(2);
  EXPECT_EQ(m_support.GetSelectedSlotManager(), &m_support.Ghosts());
  EXPECT_EQ(m_support.FormatMemoryCard(), 1);
  EXPECT_FALSE(m_support.CheckDeviceChanged());  // a fixed disk does not change
  EXPECT_TRUE(m_support.HasMemDevice());
}

TEST_F(SavingSupport, UnwrittenSaveIsNotFoundAndCheckedBySpace) {
  m_support.SelectSlotManager(3);
  m_support.BikeSettings().CreateSlotObjects();
  EXPECT_EQ(m_support.OpenSaveGame(), KD_SAVE_NOT_FOUND);
  EXPECT_EQ(m_support.GetOpenSave(), nullptr);
  EXPECT_EQ(Device().GetOpenSaveCount(), 0u);

  // A save that does not exist yet passes as long as there is room to write it.
  EXPECT_TRUE(m_support.CheckSelectedSave());
  EXPECT_TRUE(m_support.CanSaveSelected());
  Device().OverrideFreeBytes(1000);
  EXPECT_FALSE(m_support.CheckSelectedSave());
  EXPECT_FALSE(m_support.CanSaveSelected());
  // Read these results with care: 1 goes with too little room here, and the next call gives the
  // bytes needed rather than a yes or no.
  EXPECT_EQ(m_support.IsSaveGameSaveable(), 1);
  EXPECT_EQ(m_support.IsSettingsSaveable(), Device().GetSpaceNeeded(m_support.BikeSettings().GetSize(0)));
}

TEST_F(SavingSupport, SaveOpenLoadRestoresTheSlots) {
  SaveSlot(1, 1, 2, 0x42);
  SaveSlot(1, 0, 0, 0x17);
  m_support.SelectSlotManager(1);
  uint32_t size = m_support.Progression().GetSize(0);
  ASSERT_TRUE(m_support.SaveSettingsFile());

  auto file = ReadFile(DataFile(u"Game progression"));
  // The file is 380 bytes of header followed by the manager image.
  ASSERT_EQ(file.size(), 380u + size);
  // The header keeps the image size as decimal text ended by a zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[28])), std::to_string(size));
  // This is the save kind the progression manager reports, 2, and not its manager number, 1.
  EXPECT_EQ(file[24], 2);

  // Empties the slots, so what is found in them later has come from the file.
  m_support.ResetAllSlotManagers();
  m_support.Progression().SelectSlot(1, 2);
  EXPECT_FALSE(m_support.Progression().IsCurrentSlotUsed());

  EXPECT_TRUE(m_support.CheckSelectedSave());  // opens it
  ASSERT_NE(m_support.GetOpenSave(), nullptr);
  EXPECT_TRUE(m_support.IsCurrentSaveOfSlotMng());
  EXPECT_EQ(m_support.LoadSaveGame(), KD_SAVE_OK);
  EXPECT_TRUE(CVOS_SavingSupport::IsSaveLoaded());
  // Loading does not close the save; that is a step of its own, after which the device counts none
  // open.
  EXPECT_EQ(m_support.CloseSaveGame(), KD_SAVE_OK);
  EXPECT_EQ(Device().GetOpenSaveCount(), 0u);

  m_support.Progression().SelectSlot(1, 2);
  ASSERT_TRUE(m_support.Progression().LoadCurrentSlot());
  EXPECT_EQ(m_data.Block(1), std::vector<uint8_t>(16, 0x42));
  m_support.Progression().SelectSlot(0, 0);
  ASSERT_TRUE(m_support.Progression().LoadCurrentSlot());
  EXPECT_EQ(m_data.Block(0)[15], 0x17);

  EXPECT_TRUE(m_support.Init());  // again: re-initialises
  EXPECT_FALSE(CVOS_SavingSupport::IsSaveLoaded());
}

TEST_F(SavingSupport, SaveOfAnotherLayoutLoadsAsCorruptAndMayBeOverwritten) {
  // The same save name written by a layout whose data images are larger.
  SaveSlot(4, 8, 3, 0x33);
  m_support.SelectSlotManager(4);
  ASSERT_TRUE(m_support.SaveSettingsFile());
  auto written = ReadFile(DataFile(u"Telemetry"));

  m_support.ResetAll();
  // Twenty bytes for each block instead of sixteen, so every telemetry slot is four bytes larger
  // than in the file.
  CFakeSlotData bigger(20);
  CKD_SaveMngBase::SetMasterDataObject(&bigger);
  // ResetAll undid the fixture's set-up, so its calls are repeated in the same order with the new
  // data object.
  ASSERT_TRUE(m_support.Init());
  m_support.GetFirstMemDevice();
  m_support.SetDeviceConnected();
  m_support.SelectSlotManager(4);
  m_support.Telemetry().CreateSlotObjects();
  m_support.Telemetry().SelectSlot(8, 5);
  bigger.Fill(8, 9);
  ASSERT_TRUE(m_support.Telemetry().SaveCurrentSlot());

  // Opening succeeds because the file itself is intact; the different layout only comes out when
  // the image is loaded.
  ASSERT_EQ(m_support.OpenSaveGame(), KD_SAVE_OK);
  EXPECT_EQ(m_support.LoadSaveGame(), KD_SAVE_CORRUPT);
  EXPECT_FALSE(CVOS_SavingSupport::IsSaveLoaded());
  EXPECT_NE(m_support.GetOpenSave(), nullptr);  // stays open
  EXPECT_TRUE(m_support.IsCurrentSaveOfSlotMng());
  EXPECT_TRUE(m_support.Telemetry().IsCurrentSlotUsed());  // slots untouched

  EXPECT_TRUE(m_support.CanSaveSelected());
  // The support still has this save open itself, and that does not stop it from overwriting.
  ASSERT_TRUE(m_support.SaveSettingsFile());
  EXPECT_NE(ReadFile(DataFile(u"Telemetry")), written);
  ASSERT_EQ(m_support.OpenSaveGame(), KD_SAVE_OK);
  EXPECT_EQ(m_support.LoadSaveGame(), KD_SAVE_OK);
  // Done while bigger is still alive, since the managers have been working on it.
  m_support.ResetAll();
  CKD_SaveMngBase::SetMasterDataObject(&m_data);
}

TEST_F(SavingSupport, DamagedSaveFileBlocksCheckButAllowsOverwriteAndDelete) {
  SaveSlot(2, 48, 0, 1);
  m_support.SelectSlotManager(2);
  ASSERT_TRUE(m_support.SaveSettingsFile());
  auto file = ReadFile(DataFile(u"Training ghosts"));
  std::memset(file.data(), 0, 12);  // as if the process died before the save was closed
  WriteFile(DataFile(u"Training ghosts"), file);

  EXPECT_FALSE(m_support.CheckSelectedSave());
  EXPECT_EQ(m_support.LoadSaveGame(), KD_SAVE_CORRUPT);
  // A damaged file cannot be loaded but may be replaced, so the player is not stuck with it.
  EXPECT_TRUE(m_support.CanSaveSelected());

  ASSERT_EQ(m_support.OpenSaveGame(), KD_SAVE_CORRUPT);
  m_support.ClearDeviceConnected();
  // Deleting needs the connected mark; the file is still there for the second try.
  EXPECT_FALSE(m_support.DeleteSettings());
  m_support.SetDeviceConnected();
  EXPECT_TRUE(m_support.DeleteSettings());
  EXPECT_EQ(m_support.OpenSaveGame(), KD_SAVE_NOT_FOUND);
  // Nothing is left to delete, which counts as a failure.
  EXPECT_FALSE(m_support.DeleteSettings());
}

TEST_F(SavingSupport, FailedSaveKeepsThePreviousFile) {
  SaveSlot(3, 257, 0, 5);
  m_support.SelectSlotManager(3);
  ASSERT_TRUE(m_support.SaveSettingsFile());
  auto before = ReadFile(DataFile(u"Bike settings"));

  // Locked by another open: the save cannot be created.
  CAbsSaveGame* holder = nullptr;
  // Opened straight from the device, so the support knows nothing of this second user.
  ASSERT_EQ(Device().OpenSaveGame(&holder, u"Bike settings", nullptr), KD_SAVE_OK);
  EXPECT_FALSE(m_support.SaveSettingsFile());
  holder->Release();
  EXPECT_EQ(ReadFile(DataFile(u"Bike settings")), before);
  // Also shows that the failed attempt left no open save behind.
  EXPECT_EQ(Device().GetOpenSaveCount(), 0u);
}

// While it lives, no file of this process grows past a size: a write past
// it comes up short and then fails, as on a full disk.
class CFileSizeLimit {
 public:
  explicit CFileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // By default this signal ends the process. Ignored, it lets the write return an error that the
    // code under test can handle.
    sigaction(SIGXFSZ, &ignore, &m_kept);
    getrlimit(RLIMIT_FSIZE, &m_limit);
    struct rlimit limit = m_limit;
    // Lowers only the soft limit; the hard one stays, so the destructor may raise it again without
    // special rights.
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~CFileSizeLimit() {
    // The limit goes back first, so that no write can meet the small limit once the signal's old
    // action has returned.
    setrlimit(RLIMIT_FSIZE, &m_limit);
    sigaction(SIGXFSZ, &m_kept, nullptr);
  }

 private:
  struct sigaction m_kept {};
  struct rlimit m_limit {};
};

TEST_F(SavingSupport, ASaveThatRunsOutOfRoomKeepsThePreviousFile) {
  SaveSlot(3, 257, 0, 5);
  m_support.SelectSlotManager(3);
  ASSERT_TRUE(m_support.SaveSettingsFile());
  const std::string file = DataFile(u"Bike settings");
  const auto before = ReadFile(file);
  // Changes the slots after the first save, so a file that was replaced would differ from before.
  SaveSlot(3, 257, 1, 6);
  {
    // Half the old size lets the write start and then stop partway. The braces lift the limit
    // before the files are read again.
    CFileSizeLimit full(before.size() / 2);
    EXPECT_FALSE(m_support.SaveSettingsFile());
  }
  EXPECT_EQ(ReadFile(file), before);
  // Looks beside the save for a partly written file that the failure might have left.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).parent_path() / "savedata.new"));
  EXPECT_EQ(Device().GetOpenSaveCount(), 0u);
  EXPECT_TRUE(m_support.SaveSettingsFile()) << "with room again";
}

// The save folders deleted while the game runs: a save being written then
// fails to land and leaves nothing behind; the next save makes the folders
// again.
TEST_F(SavingSupport, SaveFoldersDeletedWhileTheGameRunsAreMadeAgain) {
  SaveSlot(1, 0, 0, 7);
  m_support.SelectSlotManager(1);
  CAbsSaveGame* save = nullptr;
  // The text "4" is the size of the data, matching the four bytes written next.
  ASSERT_EQ(Device().CreateSaveGame(&save, u"Game progression", nullptr, 2, "4", 1), KD_SAVE_OK);
  ASSERT_EQ(save->Write("lost", 4), KD_SAVE_OK);
  std::filesystem::remove_all(m_root);
  // The write was accepted; the loss of the folder is reported only on closing.
  EXPECT_EQ(save->Close(), KD_SAVE_CLOSE_FAILED);
  save->Release();
  // Neither closing nor releasing may bring the folders back.
  EXPECT_FALSE(std::filesystem::exists(m_root));

  // The slots are still in memory, so a full save can be written even though the disk copy is
  // gone.
  ASSERT_TRUE(m_support.SaveSettingsFile());
  m_support.ResetAllSlotManagers();
  ASSERT_EQ(m_support.OpenSaveGame(), KD_SAVE_OK);
  EXPECT_EQ(m_support.LoadSaveGame(), KD_SAVE_OK);
  m_support.Progression().SelectSlot(0, 0);
  ASSERT_TRUE(m_support.Progression().LoadCurrentSlot());
  EXPECT_EQ(m_data.Block(0), std::vector<uint8_t>(16, 7));
}

TEST_F(SavingSupport, SpaceForAllSavesLeavesManagersInUseAlone) {
  SaveSlot(2, 80, 4, 8);  // the ghost manager is in use
  Device().OverrideClusterSize(4096);
  EXPECT_EQ(m_support.CheckAllSaveSpace(), 0);
  uint32_t needed = m_support.IsSettingsSaveable();
  // Four saves take at least a cluster each, so the total must exceed 16384 bytes.
  EXPECT_GT(needed, 4u * 4096u);
  EXPECT_TRUE(m_support.Ghosts().HasSlotObjects());
  m_support.Ghosts().SelectSlot(80, 4);
  EXPECT_TRUE(m_support.Ghosts().IsCurrentSlotUsed());
  // Measuring needs no lasting slot objects: a manager that had none before has none afterwards.
  EXPECT_FALSE(m_support.Telemetry().HasSlotObjects());

  // One byte less than needed is already too little, and the result changes from 0 to 1.
  Device().OverrideFreeBytes(needed - 1);
  EXPECT_EQ(m_support.CheckAllSaveSpace(), 1);
}

}  // namespace
