// The shell's view of the sound library: the adapter is the neighbours'
// sound slot, answers from the process's audio manager once the
// application started it, and serves preloaded songs from the RAM drive.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gamelib/shell/adapters/CKD_SoundLibraryAdapter.h"
#include "gamelib/shell/adapters/IKD_RamDrive.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/plyxplayer/ZSoundLibrary.h"
#include "gamelib/shell/app/CQRB09App.h"
#include "gamelib/shell/tests/ShellTestEnv.h"

namespace {

class SongRamDrive : public IKD_RamDrive {
 public:
  bool Exists() override { return true; }
  void DropCategory(int32_t) override {}
  bool Load(const char* file) override {
    loads.insert(file);
    return std::string(file) != "Music\\missing.wav";
  }
  std::set<std::string> loads;
};

class SoundAdapter : public ::testing::Test {
 protected:
  void TearDown() override { CKD_SoundLibraryAdapter::Instance()->Shutdown(); }
};

TEST_F(SoundAdapter, IsTheSoundNeighbourAndFollowsTheAudioManager) {
  CKD_SoundLibraryAdapter* adapter = CKD_SoundLibraryAdapter::Instance();
  EXPECT_EQ(Shell::DefaultNeighbours().sound, adapter);
  EXPECT_EQ(adapter->GetMixer(), nullptr);  // not started yet
  adapter->RefreshFirstAlbum();
  adapter->PrepareStreams(0);
  adapter->Update(0.016f);

  EXPECT_EQ(adapter->InitAudio(nullptr), 0);  // no engine: no audio
  ASSERT_NE(CKD_AudioManager::GetInstance(), nullptr);
  EXPECT_EQ(GetZSoundSystem(), nullptr) << "without a device the menus play silently";
  EXPECT_EQ(adapter->GetMixer(), CKD_AudioManager::GetInstance()->GetMixer());
  EXPECT_EQ(CKD_AudioManager::GetFileServices(), adapter);
  adapter->GetMixer()->SetMasterVolume(0, 0.5f);
  EXPECT_FLOAT_EQ(adapter->GetMixer()->GetCategoryGain(0), 0.5f);
  adapter->PrepareStreams(0);
  adapter->Update(0.016f);

  adapter->Shutdown();
  EXPECT_EQ(adapter->GetMixer(), nullptr);
  EXPECT_EQ(CKD_AudioManager::GetFileServices(), nullptr);
}

class AppMenuSounds : public shelltest::ShellEnv {};

TEST_F(AppMenuSounds, TheApplicationInstallsTheMenuSoundsWhileItsAudioRuns) {
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  // With an audio device the menu player's sound system is installed; the
  // engine of the test may have none, and then the menus stay silent.
  EXPECT_EQ(GetZSoundSystem() != nullptr, !CKD_AudioManager::IsNoAudio());
  app.Release();
  EXPECT_EQ(GetZSoundSystem(), nullptr);
}

TEST_F(SoundAdapter, PreloadedSongsAreHeldOnlyWhenTheRamDriveTookThem) {
  SongRamDrive ram;
  Shell::SNeighbours n{};
  n.ramDrive = &ram;
  Shell::CScopedNeighbours scope(n);
  CKD_SoundLibraryAdapter* adapter = CKD_SoundLibraryAdapter::Instance();
  EXPECT_TRUE(adapter->PreloadFile("Music\\menu_a.wav", 5));
  EXPECT_FALSE(adapter->PreloadFile("Music\\missing.wav", 5));
  EXPECT_EQ(ram.loads.size(), 2u);
  EXPECT_TRUE(adapter->HoldsFile("Music\\menu_a.wav"));
  EXPECT_FALSE(adapter->HoldsFile("Music\\missing.wav"));
  EXPECT_FALSE(adapter->HoldsFile("Music\\menu_b.wav"));
}

}  // namespace
