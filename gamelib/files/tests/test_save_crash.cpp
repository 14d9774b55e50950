// A save being replaced survives the writer dying at any moment: the save
// on disk always loads whole, as the old version or the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "gamelib/files/saves/SaveDeviceOS.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/files/tests/test_save_util.h"

namespace {

constexpr uint32_t kBlock = 4096;  // data image per slot: 30 slots, ~125 KB a save

class SaveCrash : public CTempSaveRoot {
 protected:
  void SetUp() override {
    CTempSaveRoot::SetUp();
    CKD_SaveMngBase::SetMasterDataObject(&m_data);
    ASSERT_TRUE(m_support.Init());
    m_support.GetFirstMemDevice();
    m_support.SelectSlotManager(2);
    m_support.Ghosts().CreateSlotObjects();
    ASSERT_TRUE(WriteVersion(1));
  }
  void TearDown() override {
    m_support.ResetAll();
    CKD_SaveMngBase::SetMasterDataObject(nullptr);
    CTempSaveRoot::TearDown();
  }

  // Every slot of both ghost types holds the version number throughout.
  bool WriteVersion(uint32_t version) {
    CKD_SaveMngGhosts& ghosts = m_support.Ghosts();
    for (uint16_t id : {48, 80}) {
      for (int16_t s = 0; s < 15; ++s) {
        ghosts.SelectSlot(id, s);
        auto& block = m_data.Block(id);
        for (uint32_t i = 0; i < kBlock; i += 4) std::memcpy(&block[i], &version, 4);
        if (!ghosts.SaveCurrentSlot()) return false;
      }
    }
    return m_support.SaveSettingsFile();
  }

  // Loads the save and answers its version, 0 when it is not whole.
  uint32_t ReadVersion() {
    CVOS_SavingSupport reader;
    if (!reader.Init() || !reader.GetFirstMemDevice()) return 0;
    reader.SelectSlotManager(2);
    CKD_SaveMngGhosts& ghosts = reader.Ghosts();
    ghosts.CreateSlotObjects();
    uint32_t version = 0;
    bool whole = reader.OpenSaveGame() == KD_SAVE_OK && reader.LoadSaveGame() == KD_SAVE_OK;
    for (uint16_t id : {48, 80}) {
      for (int16_t s = 0; whole && s < 15; ++s) {
        ghosts.SelectSlot(id, s);
        whole = ghosts.LoadCurrentSlot();
        const auto& block = m_data.Block(id);
        for (uint32_t i = 0; whole && i < kBlock; i += 4) {
          uint32_t v;
          std::memcpy(&v, &block[i], 4);
          if (!version) version = v;
          whole = v == version;
        }
      }
    }
    reader.ResetAll();
    return whole ? version : 0;
  }

  // Runs body in a child process; answers its wait status.
  template <class Body>
  static pid_t Spawn(Body body) {
    pid_t pid = fork();
    if (pid == 0) {
      body();
      _exit(0);
    }
    return pid;
  }

  CFakeSlotData m_data{kBlock};
  CVOS_SavingSupport m_support;
};

int g_iStepsLeft = 0;

void CutAtStep(const char*) {
  if (--g_iStepsLeft == 0) _exit(42);
}

TEST_F(SaveCrash, DyingBeforeAnyStepOfAReplacementKeepsOneWholeVersion) {
  uint32_t expected = 1;
  for (int cut = 1;; ++cut) {
    pid_t pid = Spawn([&] {
      g_iStepsLeft = cut;
      KDSaveOS::SetStepHook(CutAtStep);
      WriteVersion(expected + 1);
    });
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    uint32_t found = ReadVersion();
    ASSERT_TRUE(found == expected || found == expected + 1) << "cut before step " << cut << ": " << found;
    if (WEXITSTATUS(status) == 0) {
      EXPECT_EQ(found, expected + 1);  // the replacement completed
      EXPECT_GE(cut, 6);
      break;
    }
    expected = found;
    ASSERT_LT(cut, 100);
  }
}

TEST_F(SaveCrash, KilledAtRandomWhileOverwritingKeepsOneWholeVersion) {
  // How long one replacement takes here, to spread the kills over several.
  auto start = std::chrono::steady_clock::now();
  for (uint32_t v = 2; v <= 4; ++v) ASSERT_TRUE(WriteVersion(v));
  auto cycle = (std::chrono::steady_clock::now() - start) / 3;
  auto window = std::chrono::duration_cast<std::chrono::microseconds>(cycle * 4).count() + 200;

  std::mt19937 random(12345);
  uint32_t last = ReadVersion();
  ASSERT_EQ(last, 4u);
  for (int run = 0; run < 100; ++run) {
    uint32_t from = last + 1;
    pid_t pid = Spawn([&] {
      for (uint32_t v = from;; ++v) WriteVersion(v);
    });
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % window));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    uint32_t found = ReadVersion();
    ASSERT_NE(found, 0u) << "run " << run << ": the save does not load whole";
    ASSERT_GE(found, last) << "run " << run;
    last = found;
  }
}

}  // namespace
