// The menu player's sound manager over the real sound library, installed
// as its sound system: libraries created and shared by name, instances
// that play on the fake device, a movie's last sound outliving the movie's
// library, and the system going away with sounds still out.
#include <gtest/gtest.h>

#include "SoundFixture.h"
#include "engine/runtime/XSound2D.h"
#include "libs/plyxplayer/ZPlayerSndMng.h"
#include "libs/plyxplayer/ZSoundLibrary.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_ZSoundSystem.h"
#include "libs/sound/SoundDataWriter.h"

namespace soundtest {
namespace {

class MenuSoundsTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    for (const char* stem : {"Common", "main_menu"}) {
      const std::string path = Save(std::string(stem) + ".xml",
                                    SoundLib::WriteWavePackXml({
                                        {"Click", "click.wav", 0.5f, 2, false, 0},
                                        {"Whoosh", "whoosh.wav", 1.0f, 1, true, 0},
                                    }));
      World().banks[LowerStem(path)] = {"Click", "Whoosh"};
    }
    m_system = std::make_unique<CKD_ZSoundSystem>();
    SetZSoundSystem(m_system.get());
    m_sounds = std::make_unique<CKD_ZPlayerSndMng>();
    m_sounds->SetFileList({"main_menu"});
  }
  void TearDown() override {
    m_sounds.reset();
    SetZSoundSystem(nullptr);
    m_system.reset();
    SoundFixture::TearDown();
  }
  std::string Common() const { return Path("Common.xml"); }
  // Movies name their library after the movie, with the player's extension.
  std::string Movie() const { return Path("main_menu.rws"); }
  // The voice of the instance made last.
  VoiceState& NewestVoice() { return *World().voices.back(); }
  int ManagerLibraries() const { return Manager()->GetSoundLibCount(); }

  std::unique_ptr<CKD_ZSoundSystem> m_system;
  std::unique_ptr<CKD_ZPlayerSndMng> m_sounds;
};

TEST_F(MenuSoundsTest, ACommonTemplatePlaysOnTheDevice) {
  IKD_ZSoundLib* lib = m_sounds->LoadLibrary(Common().c_str(), 0);
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->GetName(), Common().c_str());
  EXPECT_EQ(m_sounds->FindLibrary(Common().c_str(), false), 0);
  EXPECT_EQ(m_sounds->FindCommonTemplate("Nothing"), nullptr);
  ASSERT_NE(m_sounds->FindCommonTemplate("whoosh"), nullptr);
  EXPECT_TRUE(m_sounds->FindCommonTemplate("whoosh")->Is3d());

  IKD_ZSoundTemplate* click = m_sounds->FindCommonTemplate("Click");
  ASSERT_NE(click, nullptr);
  EXPECT_FALSE(click->Is3d());
  EXPECT_EQ(m_sounds->FindCommonTemplate("CLICK"), click);  // one view per template
  IKD_ZSoundInstance* sound = click->GetSoundInstance();
  ASSERT_NE(sound, nullptr);
  VoiceState& voice = NewestVoice();
  EXPECT_EQ(voice.classId, ORV::CXSound2D::kClassId);
  ASSERT_NE(voice.wave, nullptr);
  EXPECT_STREQ(voice.wave->GetName().c_str(), "Click");

  sound->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(voice.volume, 0.5f * 0.5f);  // the wave's attenuator applies
  sound->SetLooping(true);
  EXPECT_TRUE(voice.loop);
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_EQ(sound->Play(), 0);
  EXPECT_EQ(voice.plays, 1);
  EXPECT_TRUE(sound->IsPlaying());
  sound->Stop();
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_EQ(voice.status, ORV::eSoundStatus_Stopped);
  sound->Release();
  EXPECT_FALSE(voice.alive);
  EXPECT_EQ(m_system->GetLiveInstanceCount(), 0);
}

TEST_F(MenuSoundsTest, MoviesShareOneLibraryAndTheLastUnloadFreesIt) {
  ASSERT_NE(m_sounds->LoadMovieLibrary(Movie().c_str(), 0), nullptr);
  ASSERT_NE(m_sounds->LoadMovieLibrary(Movie().c_str(), 0), nullptr);
  EXPECT_EQ(m_sounds->LoadMovieLibrary(Path("unlisted.rws").c_str(), 0), nullptr);
  const int slot = m_sounds->FindLibrary(Movie().c_str(), true);
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(m_sounds->GetCount(slot, true), 2);
  EXPECT_EQ(ManagerLibraries(), 1);
  EXPECT_EQ(Manager()->GetSoundLibRefCount(0), 1);

  // The common name of the same pack is another view on the same library.
  IKD_ZSoundLib* common = m_sounds->LoadLibrary(Path("main_menu.xml").c_str(), 0);
  ASSERT_NE(common, nullptr);
  EXPECT_STREQ(common->GetName(), Path("main_menu.xml").c_str());
  EXPECT_EQ(ManagerLibraries(), 1);
  EXPECT_EQ(Manager()->GetSoundLibRefCount(0), 2);
  m_sounds->UnloadLibrary(0, false);

  m_sounds->UnloadLibrary(slot, true);
  EXPECT_EQ(ManagerLibraries(), 1);
  m_sounds->UnloadLibrary(slot, true);
  EXPECT_EQ(ManagerLibraries(), 0);
  EXPECT_EQ(m_system->GetHeldLibraryCount(), 0);
  EXPECT_EQ(m_sounds->FindLibrary(Movie().c_str(), true), -1);
}

TEST_F(MenuSoundsTest, AMovieSoundLeftToFinishKeepsItsLibraryUntilQuiet) {
  IKD_ZSoundLib* lib = m_sounds->LoadMovieLibrary(Movie().c_str(), 0);
  ASSERT_NE(lib, nullptr);
  IKD_ZSoundInstance* sound = lib->FindTemplate("Click")->GetSoundInstance();
  ASSERT_NE(sound, nullptr);
  VoiceState& voice = NewestVoice();
  sound->Play();
  m_sounds->AddFinishing(sound);
  m_sounds->UnloadLibrary(m_sounds->FindLibrary(Movie().c_str(), true), true);

  // The movie gave its library back; the sound still plays out.
  EXPECT_EQ(ManagerLibraries(), 1);
  m_sounds->Frame();
  EXPECT_TRUE(voice.alive);
  EXPECT_EQ(voice.status, ORV::eSoundStatus_Playing);

  voice.status = ORV::eSoundStatus_Stopped;  // the wave came to its end
  m_sounds->Frame();
  EXPECT_FALSE(voice.alive);
  EXPECT_EQ(ManagerLibraries(), 0);
  EXPECT_EQ(m_system->GetHeldLibraryCount(), 0);
}

TEST_F(MenuSoundsTest, FailuresAnswerNullAndTheSystemCleansUpWhatIsLeft) {
  EXPECT_EQ(m_sounds->LoadLibrary(Path("Missing.xml").c_str(), 0), nullptr);
  EXPECT_EQ(m_system->CreateSoundLib(nullptr, 0), nullptr);
  EXPECT_EQ(ManagerLibraries(), 0);
  EXPECT_EQ(m_system->GetHeldLibraryCount(), 0);
  m_system->DestroySoundLib(nullptr);
  struct ForeignLib : IKD_ZSoundLib {
    const char* GetName() const override { return "foreign"; }
    IKD_ZSoundTemplate* FindTemplate(const char*) override { return nullptr; }
  } foreign;
  m_system->DestroySoundLib(&foreign);  // reported, left alone

  // The system goes with a library and a playing sound still out: the
  // manager gets its references back, the instance becomes inert.
  IKD_ZSoundLib* lib = m_system->CreateSoundLib(Common().c_str(), 1);
  ASSERT_NE(lib, nullptr);
  IKD_ZSoundInstance* sound = lib->FindTemplate("Click")->GetSoundInstance();
  ASSERT_NE(sound, nullptr);
  VoiceState& voice = NewestVoice();
  sound->Play();
  SetZSoundSystem(nullptr);
  m_sounds.reset();
  m_system.reset();
  EXPECT_EQ(ManagerLibraries(), 0);
  EXPECT_FALSE(voice.alive);
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_EQ(sound->Play(), 0);
  sound->Update();
  sound->Release();
}

TEST_F(MenuSoundsTest, WithoutAudioTheMenusLoadNothing) {
  CKD_AudioManager::Shutdown();
  ASSERT_EQ(CKD_AudioManager::InitManager(static_cast<ORV::IAudioDevice*>(nullptr), false), 0);
  EXPECT_EQ(m_sounds->LoadLibrary(Common().c_str(), 0), nullptr);
  EXPECT_EQ(m_system->GetHeldLibraryCount(), 0);
}

}  // namespace
}  // namespace soundtest
