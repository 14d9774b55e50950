// The audio manager's start, its library and player tables, and the mixer.
#include <gtest/gtest.h>

#include "SoundFixture.h"
#include "engine/runtime/XAudioDevice.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_ReverbPresets.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_StreamPlayer.h"
#include "libs/sound/SoundDataWriter.h"

namespace soundtest {
namespace {

// Checks the manager's start, its slot tables and the mixer, through return values and through
// what the fake device recorded. The fixture has already started a manager with audio on, and a
// second start would keep it, so a test that needs other conditions calls Shutdown first and then
// InitManager. Pointers to a manager or mixer do not survive that; Manager() and Mixer() fetch the
// current ones. MakePack supplies a pack file whose bank opens if the test asks for it.
class AudioManagerTest : public SoundFixture {
 protected:
  // A pack of one wave and, when asked, its bank.
  std::string MakePack(const std::string& stem, bool withBank) {
    const std::string path = Save(stem + ".xml", SoundLib::WriteWavePackXml({{"Beep", "beep.wav"}}));
    if (withBank) World().banks[LowerStem(path)] = {"Beep"};
    return path;
  }
};

TEST_F(AudioManagerTest, WithoutADeviceOrMutedTheLibraryRunsSilently) {
  for (bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "muted device" : "no device");
    CKD_AudioManager::Shutdown();
    // Set before InitManager, which decides at the start whether there is audio.
    m_audio->device.m_params.mute = muted;
    // A start without audio returns 0 but still creates a manager and a mixer, so callers need not
    // handle a missing one.
    EXPECT_EQ(CKD_AudioManager::InitManager(muted ? &m_audio->device : nullptr, false), 0);
    ASSERT_NE(Manager(), nullptr);
    ASSERT_NE(Mixer(), nullptr);
    EXPECT_TRUE(CKD_AudioManager::IsNoAudio());
    // The pack and its bank both exist here, so the null comes from the missing audio and not from
    // a failed load.
    EXPECT_EQ(Manager()->CreateSoundLib(MakePack("Any", true).c_str(), true, false), nullptr);
    EXPECT_EQ(Manager()->CreateStreamPlayers(nullptr), nullptr);
    Mixer()->SetCategoryEnabled(3, false);  // callers that write mixer flags keep working
    EXPECT_FALSE(Mixer()->IsCategoryEnabled(3));
    Manager()->SetSpeakerConfig(4);
    EXPECT_TRUE(m_audio->device.speakerConfigs.empty());
  }
}

TEST_F(AudioManagerTest, TheSettingsSpeakerChoiceReachesTheDeviceUnchanged) {
  // Mono, stereo, headphones, surround, 5.1, 7.1 and the settings' "not
  // known" (-1 kept in its byte).
  const std::vector<int32_t> choices = {0, 1, 2, 3, 4, 5, 255};
  for (int32_t c : choices) Mixer()->SetSpeakerConfiguration(static_cast<uint8_t>(c));
  // Comparing the whole list also shows that the fixture's start sent no speaker setting of its
  // own and that no choice was sent twice.
  EXPECT_EQ(m_audio->device.speakerConfigs, choices);
  EXPECT_EQ(Mixer()->GetSpeakerConfiguration(), 255);

  // Without audio the mixer keeps the choice and no device hears of it.
  CKD_AudioManager::Shutdown();
  // Emptied after Shutdown, so that the check below sees just what the silent manager sends.
  m_audio->device.speakerConfigs.clear();
  m_audio->device.m_params.mute = true;
  ASSERT_EQ(CKD_AudioManager::InitManager(&m_audio->device, false), 0);
  Mixer()->SetSpeakerConfiguration(4);
  EXPECT_EQ(Mixer()->GetSpeakerConfiguration(), 4);
  EXPECT_TRUE(m_audio->device.speakerConfigs.empty());
}

// The pointer is not null here, so the manager has to look at the device's state. The device is a
// local that is gone before TearDown shuts the manager down, so the manager must not hold on to
// it.
TEST_F(AudioManagerTest, AnEngineDeviceThatNeverStartedMeansNoAudio) {
  CKD_AudioManager::Shutdown();
  ORV::CXAudioDevice unstarted;
  EXPECT_EQ(CKD_AudioManager::InitManager(&unstarted, false), 0);
  EXPECT_TRUE(CKD_AudioManager::IsNoAudio());
  EXPECT_EQ(CKD_AudioManager::GetDevice(), nullptr);
}

TEST_F(AudioManagerTest, ASecondStartKeepsTheFirstManager) {
  CKD_AudioManager* first = Manager();
  CKD_Mixer* mixer = Mixer();
  // Taken as a fresh start, a null device would switch audio off; the call reports the running
  // state instead.
  EXPECT_EQ(CKD_AudioManager::InitManager(static_cast<ORV::IAudioDevice*>(nullptr), true), CKD_AudioManager::kAudioOn);
  EXPECT_EQ(Manager(), first);
  EXPECT_EQ(Mixer(), mixer);
  EXPECT_FALSE(CKD_AudioManager::IsNoAudio());
  // A manager has one mixer, and asking for another yields null.
  EXPECT_EQ(Manager()->CreateMixer(), nullptr);
  Manager()->SetSpeakerConfig(5);
  EXPECT_EQ(m_audio->device.speakerConfigs, std::vector<int32_t>{5});
  EXPECT_EQ(Manager()->GetListener(), m_audio->device.GetListener());
}

TEST_F(AudioManagerTest, ReverbPresetsReachTheDeviceScaledBySendGainAndOnlyOnChange) {
  pl::audio::Reverb tunnel;
  ASSERT_TRUE(CKD_ReverbPresets::Get(CKD_ReverbPresets::kTunnel, &tunnel));
  // With a wet share of 0 the scaled comparisons below would hold whatever the gain did.
  ASSERT_GT(tunnel.wetPercent, 0.0f);
  struct Step {
    const char* what;
    int32_t preset;
    float send;
    bool sent, on;
    float wetShare;  // of the room's own wet share
  };
  // The order matters, because each step is judged against the state the one before it left.
  // Presets 99 and -3 are both heard dry, so the first switches the room off and the second sends
  // nothing.
  const Step steps[] = {
      {"dry from the start: nothing to send", 0, 1.0f, false, false, 0.0f},
      {"a tunnel", CKD_ReverbPresets::kTunnel, 1.0f, true, true, 1.0f},
      {"the same again", CKD_ReverbPresets::kTunnel, 1.0f, false, false, 0.0f},
      {"half the send gain", CKD_ReverbPresets::kTunnel, 0.5f, true, true, 0.5f},
      {"an unknown preset is heard dry", 99, 0.5f, true, false, 0.0f},
      {"another unknown one changes nothing", -3, 0.5f, false, false, 0.0f},
      {"a send gain above 1 counts as 1", CKD_ReverbPresets::kTunnel, 3.0f, true, true, 1.0f},
  };
  auto& calls = m_audio->device.reverbs;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Counted before both setters, so a new gain and a new preset together may cost one device
    // call and no more.
    const size_t before = calls.size();
    Mixer()->SetSendGain(s.send);
    Manager()->SetReverbPreset(s.preset);
    ASSERT_EQ(calls.size(), before + (s.sent ? 1 : 0));
    if (!s.sent) continue;
    EXPECT_EQ(calls.back().on, s.on);
    if (s.on) {
      // The send gain scales the wet share and nothing else: at 0.5 it is halved while the decay
      // keeps its length.
      EXPECT_FLOAT_EQ(calls.back().room.wetPercent, tunnel.wetPercent * s.wetShare);
      EXPECT_EQ(calls.back().room.decaySeconds, tunnel.decaySeconds);
    }
  }
  // The device outlives the manager: it is left dry.
  CKD_AudioManager::Shutdown();
  // The last step left the tunnel on, so a dry entry at the end must come from Shutdown.
  ASSERT_FALSE(calls.empty());
  EXPECT_FALSE(calls.back().on);
  // Without audio nothing reaches a device.
  calls.clear();
  m_audio->device.m_params.mute = true;
  ASSERT_EQ(CKD_AudioManager::InitManager(&m_audio->device, false), 0);
  Manager()->SetReverbPreset(CKD_ReverbPresets::kTunnel);
  EXPECT_TRUE(calls.empty());
}

// Both names reduce to the pack's stem, so the second call returns the same library and raises its
// count to 2. Each create needs its own destroy: the first leaves the library findable, the second
// removes it.
TEST_F(AudioManagerTest, NamesDifferingInCaseAndExtensionShareOneLibrary) {
  const std::string path = MakePack("Sfx", true);
  CKD_SoundLib* a = Manager()->CreateSoundLib((m_dir + "/Sfx.wav").c_str(), true, false);
  ASSERT_NE(a, nullptr);
  CKD_SoundLib* b = Manager()->CreateSoundLib((m_dir + "/SFX.XML").c_str(), true, false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Manager()->GetSoundLibCount(), 1);
  EXPECT_EQ(Manager()->GetSoundLibRefCount(a->GetSlot()), 2);
  Manager()->DestroySoundLib(a);
  EXPECT_EQ(Manager()->FindSoundLib(path.c_str()), a);
  Manager()->DestroySoundLib(b);
  EXPECT_EQ(Manager()->FindSoundLib(path.c_str()), nullptr);
  EXPECT_EQ(Manager()->GetSoundLibCount(), 0);
}

TEST_F(AudioManagerTest, TwentyLibrariesAtMostAndTheLowestFreeSlotIsReused) {
  CKD_SoundLib* libs[CKD_AudioManager::kMaxSoundLibs];
  for (int i = 0; i < CKD_AudioManager::kMaxSoundLibs; ++i) {
    // With these flags a library is created although no file of that name exists, which lets the
    // test fill the table without writing packs.
    libs[i] = Manager()->CreateSoundLib(("Lib" + std::to_string(i)).c_str(), false, true);
    ASSERT_NE(libs[i], nullptr);
    EXPECT_EQ(libs[i]->GetSlot(), i);
  }
  EXPECT_EQ(Manager()->CreateSoundLib("Lib20", false, true), nullptr);
  // Slot 7 is freed before slot 3, yet the next library must get 3, the lower of the two.
  Manager()->DestroySoundLib(libs[7]);
  Manager()->DestroySoundLib(libs[3]);
  CKD_SoundLib* next = Manager()->CreateSoundLib("Lib21", false, true);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetSlot(), 3);
}

// A load can fail because the pack file is missing or because the file is there and its bank does
// not open. Either way the slot has to be given back, or repeated failures would fill the table.
TEST_F(AudioManagerTest, ALibraryThatFailsToLoadLeavesNoSlotInUse) {
  struct Case {
    const char* name;
    bool file, bank;
  } cases[] = {{"no file", false, false}, {"no wave bank", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.file ? MakePack("Broken", c.bank) : Path("Missing.xml");
    EXPECT_EQ(Manager()->CreateSoundLib(path.c_str(), true, false), nullptr);
    EXPECT_EQ(Manager()->GetSoundLibCount(), 0);
    EXPECT_EQ(Manager()->GetSoundLibRefCount(0), 0);
  }
  EXPECT_EQ(Manager()->CreateSoundLib("INVALIDNAME!", true, false), nullptr);  // the scripts' "none"
  EXPECT_EQ(Manager()->GetSoundLibCount(), 0);
  CKD_SoundLib* good = Manager()->CreateSoundLib(MakePack("Good", true).c_str(), true, false);
  ASSERT_NE(good, nullptr);
  // Slot 0 is handed out after three failed attempts, so none of them kept it.
  EXPECT_EQ(good->GetSlot(), 0);
}

// A category's gain is volume * attenuator * reference. Setting a reference also lowers a volume
// above it: 0.8 becomes 0.5 under a reference of 0.5, and raising the reference to 0.9 does not
// bring it back. The gain is then 0.5 * 0.5 * 0.9 = 0.225.
TEST_F(AudioManagerTest, MixerVolumesReferenceAndLock) {
  CKD_Mixer& m = *Mixer();
  m.SetMasterVolume(1, 0.8f);
  m.SetMasterVolumeRef(1, 0.5f);
  EXPECT_FLOAT_EQ(m.GetCategory(1)->m_fVolume, 0.5f);
  EXPECT_FLOAT_EQ(m.GetCategory(1)->m_fReference, 0.5f);
  m.SetMasterVolumeRef(1, 0.9f);  // a lower volume stays
  EXPECT_FLOAT_EQ(m.GetCategory(1)->m_fVolume, 0.5f);
  m.SetMasterVolumeAttenuator(1, 0.5f);
  EXPECT_FLOAT_EQ(m.GetCategoryGain(1), 0.5f * 0.5f * 0.9f);
  m.SetCategoryEnabled(1, false);  // the enabled flag is not in the product
  EXPECT_FLOAT_EQ(m.GetCategoryGain(1), 0.5f * 0.5f * 0.9f);

  m.SetMasterVolume(2, 0.8f);
  m.SetCategoryLocked(2, true);
  // While the category is locked none of the three setters takes effect. The gain stays 0.8, since
  // reference and attenuator were still 1.
  m.SetMasterVolume(2, 0.1f);
  m.SetMasterVolumeRef(2, 0.1f);
  m.SetMasterVolumeAttenuator(2, 0.1f);
  EXPECT_FLOAT_EQ(m.GetCategoryGain(2), 0.8f);
  EXPECT_EQ(m.GetCategory(10), nullptr);

  // A volume outside 0..1 is reported and still stored.
  static int s_reports;
  s_reports = 0;  // the test may run repeatedly in one process
  const ORV::ReportHandler saved = ORV::SetReportHandler([](const char*) { ++s_reports; });
  m.SetMasterVolume(4, 1.5f);
  ORV::SetReportHandler(saved);
  EXPECT_EQ(s_reports, 1);
  EXPECT_FLOAT_EQ(m.GetCategory(4)->m_fVolume, 1.5f);
  // An index outside the table gives a gain of 0, where GetCategory gives null.
  EXPECT_FLOAT_EQ(m.GetCategoryGain(-1), 0.0f);
}

// GetAlbum does more than look up: it makes the player in that slot the active one and clears the
// flag on the others.
TEST_F(AudioManagerTest, SelectingAnAlbumDeactivatesTheOthers) {
  EXPECT_EQ(Manager()->GetActiveAlbum(), nullptr);
  CKD_StreamPlayer* players[5];
  // The reference writes each new pointer into the array. A null path creates a player without an
  // album.
  for (auto*& p : players) ASSERT_NE(p = Manager()->CreateStreamPlayers(nullptr), nullptr);
  EXPECT_EQ(Manager()->GetActiveAlbum(), players[0]);  // none active: slot 0
  players[1]->SetActive(true);
  EXPECT_EQ(Manager()->GetAlbum(3), players[3]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(players[i]->IsActive(), i == 3) << i;
  EXPECT_EQ(Manager()->GetActiveAlbum(), players[3]);
  // No player has slot 12, yet the call still deactivates player 3, so the active album falls back
  // to slot 0.
  EXPECT_EQ(Manager()->GetAlbum(12), nullptr);
  EXPECT_EQ(Manager()->GetActiveAlbum(), players[0]);
  Manager()->DestroyStreamPlayer(players[2]);
  // Slots 0, 1, 3 and 4 are taken, so the new player fills the gap at 2 instead of going to 5.
  EXPECT_EQ(Manager()->CreateStreamPlayers(nullptr)->GetSlot(), 2);
}

TEST_F(AudioManagerTest, ThirtyPlayersAtMost) {
  // The fixture's start creates no players, so the whole table is free and the first refusal comes
  // after kMaxStreamPlayers of them.
  for (int i = 0; i < CKD_AudioManager::kMaxStreamPlayers; ++i) ASSERT_NE(Manager()->CreateStreamPlayers(nullptr), nullptr);
  EXPECT_EQ(Manager()->CreateStreamPlayers(nullptr), nullptr);
}

}  // namespace
}  // namespace soundtest
