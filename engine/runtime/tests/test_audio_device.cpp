// The audio device, its sounds, waves and wave banks on the audio layer
// with SDL's silent output, over banks built by the bank writer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "audio_settings_file.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/SoundListener.h"
#include "engine/runtime/XAudioDevice.h"
#include "engine/runtime/XListener.h"
#include "engine/runtime/XSound2D.h"
#include "engine/runtime/XSound3D.h"
#include "engine/runtime/XWave.h"
#include "engine/runtime/XWaveBank.h"
#include "pl/audio/bank.h"

namespace {

using namespace ORV;

// Gives a test a temporary directory holding a small wave bank pair and a wave file, an engine
// with its file system up, and a device that is built but not yet initialised. A test brings the
// device up through Start or its own Initialize call, opens a bank by path, binds its waves to
// sounds and plays them. UpdateAudio then applies the voice limit and drops ended sounds, so a
// test that waits for an ending pumps frames through RunUntil while real time passes. Two plain
// TEST cases need no fixture, because they check static conversion functions.
class AudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before a test initialises the device, so that no sound hardware is needed to run.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A writable array, not a pointer to a literal: mkdtemp replaces the X characters in place
    // with the name it created.
    char dir[] = "/tmp/orv_audio_device_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    // Tests rely on this order and these properties: index 0 is mono and does not loop, so it ends
    // by itself; index 1 is stereo and loops, so it stays active until stopped.
    m_waves = {{"Short", 22050, 1, false, pl::audio::MakeTone(440.0, 22050, 1, 0.05)},
               {"Looped", 22050, 2, true, pl::audio::MakeTone(660.0, 22050, 2, 0.1)}};
    Save("Tones.xwb", pl::audio::BuildWaveBank("Tones", m_waves, false));
    Save("Tones.xsb", pl::audio::BuildSoundBank("Tones", "Tones", m_waves));
    Save("Tone.wav", pl::audio::BuildWav(m_waves[0]));
    // The engine brings the file system the device reads its files through.
    m_engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
    ASSERT_EQ(m_engine->InitFileSystem(), eEngineResult_Success);
    m_device = new CXAudioDevice();
  }
  void TearDown() override {
    // The device goes first because Initialize was handed the engine pointer.
    delete m_device;
    GMemDelete(gmem, m_engine);
    // rmdir removes only an empty directory, so a test that saves further files there has to
    // delete them itself, as the streaming test does.
    for (const char* name : {"Tones.xwb", "Tones.xsb", "Tone.wav"}) std::remove((m_dir + "/" + name).c_str());
    ::rmdir(m_dir.c_str());
  }
  void Save(const char* name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((m_dir + "/" + name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // With voices at 0 the device applies no limit; a positive number is the count of sounds that
  // UpdateAudio lets stay active.
  void Start(uint32_t voices = 0) {
    SAudioParams params{};
    params.speakerConfig = 1;
    params.voices = voices;
    ASSERT_EQ(m_device->Initialize(&params, m_engine), eAudioDeviceResult_Success);
  }
  // Frames of the device until `done`, within a few seconds.
  bool RunUntil(const std::function<bool()>& done) {
    // The steady clock keeps the 20 second limit unaffected by changes to the system time. The
    // condition is tested before the clock, so one that already holds returns true without running
    // a frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      m_device->UpdateAudio();
      m_device->Render(nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // The caller owns the reference it gets back and must Release it. GetWave hands out const waves
  // while Initialize takes a mutable one, hence the cast.
  CXSound2D* NewSound(const CXWave* wave) {
    auto* sound = static_cast<CXSound2D*>(m_device->CreateSound(CXSound2D::kClassId));
    EXPECT_NE(sound, nullptr);
    EXPECT_TRUE(sound->Initialize(const_cast<CXWave*>(wave)));
    return sound;
  }

  // Being a member, it is constructed before SetUp runs, so its settings file is there when a test
  // initialises the device. Removing the file at its Path makes a default start fail.
  AudioSettingsFile m_settings;
  std::string m_dir;
  std::vector<pl::audio::BankWave> m_waves;
  CEngine* m_engine = nullptr;
  CXAudioDevice* m_device = nullptr;
};

// The second pass initialises the same device again with no Terminate between, so Initialize must
// also work on a device that is already running.
TEST_F(AudioDeviceTest, SettingsPathFallsBackToTheDefault) {
  for (const char* path : {"", "Media\\Audio\\PC_ORV\\Missing.xgs"}) {
    SAudioParams params{};
    std::snprintf(params.globalSettingsFile, sizeof params.globalSettingsFile, "%s", path);
    EXPECT_EQ(m_device->Initialize(&params, m_engine), eAudioDeviceResult_Success) << path;
    EXPECT_NE(m_device->GetNativeDevice(), nullptr);
    EXPECT_NE(m_device->GetListener(), nullptr);
  }
}

TEST_F(AudioDeviceTest, WithoutSettingsStartFailsAndLeavesNoEngine) {
  std::remove(m_settings.Path().c_str());
  SAudioParams params{};
  EXPECT_EQ(m_device->Initialize(&params, m_engine), eAudioDeviceResult_Failure);
  EXPECT_EQ(m_device->GetNativeDevice(), nullptr);
  EXPECT_EQ(m_device->CreateWave(), nullptr);
}

// The same CreateSound call answers null before Start and a sound after it, while an unknown class
// id answers null even on a running device.
TEST_F(AudioDeviceTest, CreationAnswersNullBeforeInitialisation) {
  EXPECT_EQ(m_device->CreateSound(CXSound2D::kClassId), nullptr);
  EXPECT_EQ(m_device->CreateWave(), nullptr);
  EXPECT_EQ(m_device->CreateWaveBank(), nullptr);
  EXPECT_TRUE(m_device->TitleHasPlaybackControl());
  Start();
  EXPECT_EQ(m_device->CreateSound(0x12345678), nullptr);
  for (unsigned id : {CXSound2D::kClassId, CXSound3D::kClassId, 0x2858F895u}) {
    ISound* sound = m_device->CreateSound(id);
    ASSERT_NE(sound, nullptr) << id;
    EXPECT_EQ(sound->GetClassId(), id);
    sound->Release();
  }
}

TEST(AudioDeviceRules, SpeakerConfigurationsAndTwoDimensionalGains) {
  // Configuration 0 shows the fallback to two channels.
  const struct { int32_t config; uint32_t channels; } speakers[] = {{1, 2}, {3, 4}, {4, 6}, {5, 8}, {0, 2}};
  for (const auto& s : speakers) EXPECT_EQ(CXAudioDevice::OutputChannelsFor(s.config), s.channels) << s.config;
  // Pan moves output 0's share: right (+1) silences it for the first source channel.
  const struct { float pan; uint32_t src; float expected[4]; } gains[] = {
      {0.0f, 1, {0.8f, 0.8f}}, {1.0f, 1, {0.0f, 0.8f}}, {-1.0f, 1, {0.8f, 0.8f}}, {-1.0f, 2, {0.8f, 0.8f, 0.0f, 0.8f}},
      {0.5f, 2, {0.4f, 0.8f, 0.8f, 0.8f}}};
  // With volume 0.8, pan 0.5 and two source channels, entry 0 becomes 0.8 * (1 - 0.5) = 0.4 and
  // the rest stay at 0.8. Pan -1 silences entry 2 of a stereo source but leaves a mono source at
  // 0.8 on both outputs.
  for (const auto& g : gains) {
    float matrix[4] = {};
    CXAudioDevice::UpdateSound2d(0.8f, g.pan, g.src, 2, matrix);
    // A mono source fills only two of the four entries, so the comparison stops at g.src * 2.
    for (uint32_t i = 0; i < g.src * 2; ++i) EXPECT_FLOAT_EQ(matrix[i], g.expected[i]) << g.pan << " " << i;
  }
}

TEST(AudioWaveRules, CursorStartsTheCueInWholeMilliseconds) {
  // The fraction is cut, not rounded: 0.0019 s is 1.9 ms and gives 1. Negative times give 0, and
  // 1e12 s is held at the largest signed 32-bit value.
  const struct { float seconds; uint32_t ms; } cases[] = {{1.25f, 1250}, {0.0f, 0}, {0.0019f, 1}, {-3.0f, 0}, {1e12f, 2147483647u}};
  for (const auto& c : cases) EXPECT_EQ(CXWave::CursorToMilliseconds(c.seconds), c.ms) << c.seconds;
}

TEST_F(AudioDeviceTest, StreamingBankOpensAndTerminateLeavesNoEngine) {
  Save("Stream.xwb", pl::audio::BuildWaveBank("Stream", m_waves, true));
  Save("Stream.xsb", pl::audio::BuildSoundBank("Stream", "Stream", m_waves));
  Start();
  {
    // The inner scope destroys the bank before its files are removed and before Terminate takes
    // the audio engine down.
    CXWaveBank bank;
    ASSERT_TRUE(bank.Open((m_dir + "/Stream.xwb").c_str(), true));
    ASSERT_EQ(bank.GetNumWaves(), 2u);
    EXPECT_TRUE(bank.GetWave(0)->GetProperties().streaming);
    // The in-memory layout is not a streaming bank.
    EXPECT_FALSE(bank.Open((m_dir + "/Tones.xwb").c_str(), true));
  }
  std::remove((m_dir + "/Stream.xwb").c_str());
  std::remove((m_dir + "/Stream.xsb").c_str());
  EXPECT_EQ(m_device->Terminate(), eAudioDeviceResult_Success);
  EXPECT_EQ(m_device->GetNativeDevice(), nullptr);
  EXPECT_EQ(CXAudioDevice::NativeEngine(), nullptr);
  EXPECT_EQ(m_device->GetListener(), nullptr);
}

TEST_F(AudioDeviceTest, WaveBankBindsWavesToCuesByName) {
  Start();
  CXWaveBank* bank = static_cast<CXWaveBank*>(m_device->CreateWaveBank());
  ASSERT_NE(bank, nullptr);
  // Any extension: the bank pair beside it is read.
  ASSERT_TRUE(bank->Open((m_dir + "/Tones.anything").c_str(), false));
  ASSERT_EQ(bank->GetNumWaves(), 2u);
  EXPECT_EQ(bank->GetWave(-1), nullptr);
  EXPECT_EQ(bank->GetWave(2), nullptr);
  // Lookup by name ignores case: "LOOPED" finds the wave stored as "Looped", and it is the same
  // object that index 1 gives.
  const CXWave* looped = bank->GetWave("LOOPED");
  ASSERT_NE(looped, nullptr);
  EXPECT_EQ(looped, bank->GetWave(1));
  EXPECT_EQ(looped->GetCueIndex(), 1);
  EXPECT_EQ(looped->GetProperties().channels, 2u);
  CXWave wave;
  wave.SetName("abc");
  // A name of 64 characters is refused whole, not cut short, so "abc" stays; 63 is the longest
  // accepted here.
  wave.SetName(std::string(64, 'x').c_str());
  EXPECT_STREQ(wave.GetName().c_str(), "abc");
  wave.SetName(std::string(63, 'y').c_str());
  EXPECT_EQ(wave.GetName().Length(), 63u);
  // A failed Open does not keep the previous contents: the two waves loaded before are gone from
  // the bank afterwards.
  EXPECT_FALSE(bank->Open((m_dir + "/Missing.xwb").c_str(), false));
  EXPECT_EQ(bank->GetNumWaves(), 0u);
  bank->Release();
}

TEST_F(AudioDeviceTest, SoundClampsAndPlaysACueToItsEnd) {
  Start();
  CXWaveBank bank;
  ASSERT_TRUE(bank.Open((m_dir + "/Tones.xwb").c_str(), false));
  CXSound2D* sound = NewSound(bank.GetWave("Short"));
  sound->SetVolume(1.5f);
  EXPECT_FLOAT_EQ(sound->GetVolume(), 1.0f);
  // Pitch is held between 0.01 and 4.0, so a request for 0 still leaves a positive rate. It goes
  // back to 1.0 before Play, so the cue runs at its normal length.
  sound->SetPitch(0.0f);
  EXPECT_FLOAT_EQ(sound->GetPitch(), 0.01f);
  sound->SetPitch(10.0f);
  EXPECT_FLOAT_EQ(sound->GetPitch(), 4.0f);
  sound->SetPitch(1.0f);
  EXPECT_EQ(sound->GetBaseFrequency(), 22050);
  sound->Play();
  sound->Play();  // a second Play keeps one registration
  EXPECT_EQ(m_device->GetNumActiveSounds(), 1u);
  // One reference is the test's and the other belongs to the device's active list. The device
  // gives its own back when the cue ends, which is why the count returns to 1 below.
  EXPECT_EQ(sound->GetRefCounter(), 2);
  EXPECT_EQ(sound->GetStatus(), eSoundStatus_Playing);
  EXPECT_TRUE(RunUntil([&] { return m_device->GetNumActiveSounds() == 0; }));
  EXPECT_EQ(sound->GetStatus(), eSoundStatus_None);  // its cue is gone
  EXPECT_EQ(sound->GetRefCounter(), 1);
  sound->Release();
}

TEST_F(AudioDeviceTest, PauseResumeAndTheVoiceLimit) {
  Start(2);
  CXWaveBank bank;
  ASSERT_TRUE(bank.Open((m_dir + "/Tones.xwb").c_str(), false));
  const float priorities[] = {0.2f, 0.9f, 0.5f};
  CXSound2D* sounds[3];
  for (int i = 0; i < 3; ++i) {
    sounds[i] = NewSound(bank.GetWave("Looped"));
    sounds[i]->SetPriority(priorities[i]);
    sounds[i]->Play();
  }
  // Play does not enforce the limit of two; the third sound stays registered until the next
  // UpdateAudio picks one to stop. The waves loop, so no sound can drop out by ending.
  EXPECT_EQ(m_device->GetNumActiveSounds(), 3u);
  m_device->UpdateAudio();
  EXPECT_EQ(m_device->GetNumActiveSounds(), 2u);
  EXPECT_EQ(sounds[0]->GetStatus(), eSoundStatus_None) << "the lowest priority goes";
  sounds[1]->Pause();
  uint32_t state = 0;
  ASSERT_TRUE(pl::audio::Layer().CueState(sounds[1]->GetCue(), &state));
  EXPECT_TRUE(state & pl::audio::kStatePaused);
  // Playing and paused at once answers playing, as the status order says.
  EXPECT_EQ(sounds[1]->GetStatus(), (state & pl::audio::kStatePlaying) ? eSoundStatus_Playing : eSoundStatus_Paused);
  // Play on a paused sound resumes its cue. The paused bit may take some frames to clear, so the
  // layer's state is polled instead of read once.
  sounds[1]->Play();
  EXPECT_TRUE(RunUntil([&] {
    return pl::audio::Layer().CueState(sounds[1]->GetCue(), &state) && !(state & pl::audio::kStatePaused);
  }));
  EXPECT_EQ(sounds[1]->GetStatus(), eSoundStatus_Playing);
  for (CXSound2D* s : sounds) {
    // Terminate takes a sound off the active list at once, so the count below is 0 without another
    // update. The first sound was already stopped by the voice limit, and Terminate has to accept
    // that too.
    s->Terminate();
    s->Release();
  }
  EXPECT_EQ(m_device->GetNumActiveSounds(), 0u);
}

TEST_F(AudioDeviceTest, WaveFilePlaysThroughASound) {
  Start();
  auto* sound = static_cast<CXSound2D*>(m_device->CreateSound(CXSound2D::kClassId));
  ASSERT_TRUE(sound->InitializeFromFile((m_dir + "/Tone.wav").c_str()));
  EXPECT_EQ(sound->GetChannelsCount(), 1);
  sound->Play();
  EXPECT_EQ(m_device->GetNumActiveSounds(), 1u);
  EXPECT_TRUE(RunUntil([&] { return m_device->GetNumActiveSounds() == 0; }));
  // A sound started from a file reads as stopped after its end, where one playing a bank cue reads
  // as none because its cue is gone.
  EXPECT_EQ(sound->GetStatus(), eSoundStatus_Stopped);
  EXPECT_FALSE(sound->InitializeFromFile((m_dir + "/none.wav").c_str()));
  sound->Release();
}

TEST_F(AudioDeviceTest, ThreeDimensionalPitchSmoothing) {
  Start();
  CXWaveBank bank;
  ASSERT_TRUE(bank.Open((m_dir + "/Tones.xwb").c_str(), false));
  auto* sound = static_cast<CXSound3D*>(m_device->CreateSound(CXSound3D::kClassId));
  ASSERT_TRUE(sound->Initialize(const_cast<CXWave*>(bank.GetWave(0))));
  // Start 30 units away, then close in by 3 per update: f = 10/7 clamps to 1.4.
  sound->SetPosition(GVector3(0, 0, 30));
  sound->Update();
  // The starting value is read back, not assumed, and the loop blends from it. Were it 1.0, the
  // three updates would give 1.16, 1.256 and 1.3136, closing in on 1.4.
  const float start = sound->GetDopplerSmoothing();
  float expected = start;
  for (int i = 1; i <= 3; ++i) {
    sound->SetPosition(GVector3(0, 0, 30.0f - 3.0f * i));
    sound->Update();
    expected = expected * 0.6f + 1.4f * 0.4f;
    EXPECT_FLOAT_EQ(sound->GetDopplerSmoothing(), expected) << i;
  }
  // A jump of 50 counts as no movement: f = 1.
  sound->SetPosition(GVector3(0, 0, 80));
  sound->Update();
  // The loop left the sound at distance 21, so this move is 59 units. The earlier smoothing still
  // fades by 0.6, and the neutral factor adds 1.0 * 0.4.
  EXPECT_FLOAT_EQ(sound->GetDopplerSmoothing(), expected * 0.6f + 0.4f);
  // Behind and in front of the listener the computed gains differ.
  sound->SetPosition(GVector3(5, 0, 5));
  sound->Update();
  const pl::audio::Dsp3D front = sound->GetDsp();
  sound->SetPosition(GVector3(-5, 0, 5));
  sound->Update();
  // The two positions differ only in the sign of x and lie equally far from the origin, so the
  // change in gain comes from the side the sound is on, not from its distance.
  EXPECT_NE(front.matrix[0], sound->GetDsp().matrix[0]);
  sound->Release();
}

}  // namespace
