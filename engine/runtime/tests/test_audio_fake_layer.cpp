// The audio device and its sounds against a fake audio layer that records
// what it is asked: cue offsets, output channels, cue states it reports.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "audio_settings_file.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/XAudioDevice.h"
#include "engine/runtime/XSound2D.h"
#include "engine/runtime/XSound3D.h"
#include "engine/runtime/XWave.h"
#include "engine/runtime/XWaveBank.h"

namespace {

using namespace ORV;
using namespace pl::audio;

// Handles are tokens: the fake never dereferences them.
class FakeLayer : public IAudioLayer {
 public:
  Engine* CreateEngine(const void*, size_t, uint32_t channels, uint32_t lookAhead) override {
    requestedChannels = channels;
    lookAheadMs = lookAhead;
    return Token<Engine>(1);
  }
  void DestroyEngine(Engine*) override { ++enginesDestroyed; }
  void DoWork(Engine*) override {}
  uint32_t FinalMixChannels(Engine*) override { return requestedChannels; }
  uint32_t FinalMixChannelMask(Engine*) override { return 3; }
  bool GetGlobalVariable(Engine*, const char*, float* v) override { *v = 343.5f; return true; }
  WaveBank* CreateInMemoryWaveBank(Engine*, const void*, size_t) override { return NewBank<WaveBank>(); }
  WaveBank* CreateStreamingWaveBank(Engine*, const char*) override { return NewBank<WaveBank>(); }
  void DestroyWaveBank(WaveBank*) override { --banksAlive; }
  uint32_t WaveBankState(WaveBank*) override { return bankState; }
  uint32_t WaveCount(WaveBank*) override { return 2; }
  bool GetWaveInfo(WaveBank*, uint32_t index, WaveInfo* info) override {
    *info = WaveInfo{};
    std::snprintf(info->name, sizeof info->name, "w%u", index);
    return !failWaveInfo;
  }
  SoundBank* CreateSoundBank(Engine*, WaveBank*, const void*, size_t) override {
    return failSoundBank ? nullptr : NewBank<SoundBank>();
  }
  void DestroySoundBank(SoundBank*) override { --banksAlive; }
  uint16_t CueIndex(SoundBank*, const char*) override { return 0; }
  Cue* PrepareCue(SoundBank*, uint16_t, uint32_t offsetMs) override {
    lastOffsetMs = offsetMs;
    if (failPrepare) return nullptr;
    Cue* cue = Token<Cue>(100 + ++cues);
    states[cue] = kStatePrepared;
    return cue;
  }
  bool CueState(Cue* cue, uint32_t* state) override {
    *state = states[cue];
    return true;
  }
  bool CuePlay(Cue* cue) override { states[cue] = kStatePlaying; return true; }
  bool CueStop(Cue* cue) override { states[cue] = kStateStopped; return true; }
  bool CuePause(Cue* cue, bool pause) override { states[cue] = pause ? kStatePaused : kStatePlaying; return true; }
  void CueDestroy(Cue* cue) override { states.erase(cue); }
  bool CueSetMatrix(Cue* cue, uint32_t src, uint32_t dst, const float* m) override {
    ++matrixCalls[cue];
    lastMatrix.assign(m, m + src * dst);
    return true;
  }
  uint16_t CueVariableIndex(Cue*, const char*) override { return 1; }
  bool CueSetVariable(Cue*, uint16_t, float value) override { lastPitch = value; return true; }
  // A file wave behaves as the engine's do: starting it keeps its prepared
  // flag and clears a stop. `endAfterRead` ends it right after its state
  // is read once more, as the mixer may between a read and a start.
  Wave* PrepareWaveFile(Engine*, const char*) override {
    waveState = kStatePrepared;
    return Token<Wave>(900);
  }
  bool GetWaveFileInfo(Wave*, WaveInfo* info) override {
    *info = WaveInfo{};
    info->sampleRate = 22050;
    info->channels = 1;
    return true;
  }
  bool WaveState(Wave*, uint32_t* state) override {
    *state = waveState;
    if (endAfterRead) waveState = kStateStopped;
    endAfterRead = false;
    return true;
  }
  bool WavePlay(Wave*) override {
    waveState = (waveState & ~kStateStopped) | kStatePlaying;
    return true;
  }
  bool WaveStop(Wave*) override { waveState = kStateStopped; return true; }
  bool WavePause(Wave*, bool) override { return true; }
  bool WaveSetPitch(Wave*, float) override { return true; }
  bool WaveSetMatrix(Wave*, uint32_t, uint32_t, const float*) override { return true; }
  void WaveDestroy(Wave*) override {}
  bool Init3D(Engine*, uint8_t*) override { return true; }
  // Every gain of a 3D sound is `gain3d`.
  void Calculate3D(const uint8_t*, const Listener3D&, const Emitter3D&, Dsp3D* dsp) override {
    for (uint32_t i = 0; i < dsp->srcChannels * dsp->dstChannels; ++i) dsp->matrix[i] = gain3d;
  }

  template <class T>
  static T* Token(uintptr_t n) { return reinterpret_cast<T*>(n * 16); }
  template <class T>
  T* NewBank() {
    ++banksAlive;
    return Token<T>(500 + banksAlive);
  }

  uint32_t requestedChannels = 0, lookAheadMs = 0, lastOffsetMs = 0, cues = 0;
  int enginesDestroyed = 0;
  int banksAlive = 0;
  uint32_t bankState = kStatePrepared;
  bool failPrepare = false, failSoundBank = false, failWaveInfo = false;
  float lastPitch = 0.0f;
  float gain3d = 0.0f;
  std::vector<float> lastMatrix;
  uint32_t waveState = 0;
  bool endAfterRead = false;
  std::map<Cue*, uint32_t> states;
  std::map<Cue*, int> matrixCalls;
};

class FakeAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLayer(&fake);
    engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
    ASSERT_EQ(engine->InitFileSystem(), eEngineResult_Success);
    device = new CXAudioDevice();
  }
  void TearDown() override {
    delete device;
    GMemDelete(gmem, engine);
    SetLayer(nullptr);
  }
  CXSound2D* BankSound() { return static_cast<CXSound2D*>(NewSound(CXSound2D::kClassId, false)); }
  // A sound of the class playing a bank wave, looping or not.
  CXSound* NewSound(unsigned classId, bool loops) {
    wave = GMemNew<CXWave>(gmem, __FILE__, __LINE__, __func__);
    WaveInfo info{};
    info.sampleRate = 44100;
    info.channels = 1;
    info.durationSamples = 44100;
    info.loopLength = loops ? info.durationSamples : 0;
    wave->SetProperties(info);
    wave->LoadFromSoundBank(FakeLayer::Token<SoundBank>(7), 0);
    auto* sound = static_cast<CXSound*>(device->CreateSound(classId));
    EXPECT_TRUE(sound->Initialize(wave));
    wave->Release();
    return sound;
  }

  AudioSettingsFile settingsFile;
  FakeLayer fake;
  CEngine* engine = nullptr;
  CXAudioDevice* device = nullptr;
  CXWave* wave = nullptr;
};

TEST_F(FakeAudioTest, SpeakerConfigurationSetsTheOutputAndLookAhead) {
  const struct { int32_t config; uint32_t channels; } cases[] = {{1, 2}, {4, 6}};
  for (const auto& c : cases) {
    SAudioParams params{};
    params.speakerConfig = c.config;
    ASSERT_EQ(device->Initialize(&params, engine), eAudioDeviceResult_Success);
    EXPECT_EQ(fake.requestedChannels, c.channels);
    EXPECT_EQ(device->GetNumOutputChannels(), c.channels);
    EXPECT_EQ(fake.lookAheadMs, 250u);
  }
}

TEST_F(FakeAudioTest, CursorPitchAndAStoppedCue) {
  SAudioParams params{};
  ASSERT_EQ(device->Initialize(&params, engine), eAudioDeviceResult_Success);
  CXSound2D* sound = BankSound();
  sound->SetCursorPosition(1.25f);
  sound->SetPitch(1.5f);
  sound->SetPan(1.0f);
  sound->Play();
  EXPECT_EQ(fake.lastOffsetMs, 1250u);
  // The prepared cue gets its pitch and gains, and starts, at the next update.
  device->UpdateAudio();
  EXPECT_EQ(fake.states[sound->GetCue()], kStatePlaying);
  EXPECT_FLOAT_EQ(fake.lastPitch, 1.5f);
  EXPECT_EQ(fake.lastMatrix, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(device->GetNumActiveSounds(), 1u);
  // The engine reports the cue stopped: the sound leaves at the next update.
  fake.states[sound->GetCue()] = kStateStopped;
  EXPECT_EQ(sound->GetStatus(), eSoundStatus_Stopped);
  device->UpdateAudio();
  EXPECT_EQ(device->GetNumActiveSounds(), 0u);
  EXPECT_EQ(sound->GetStatus(), eSoundStatus_None);
  sound->Release();
  device->Terminate();
  EXPECT_EQ(fake.enginesDestroyed, 1);
}

// A file sound whose wave ends between an update's read of its state and
// the rest of that update is not started again: it leaves at the next one.
TEST_F(FakeAudioTest, AFileSoundEndingDuringAnUpdateLeaves) {
  SAudioParams params{};
  ASSERT_EQ(device->Initialize(&params, engine), eAudioDeviceResult_Success);
  auto* sound = static_cast<CXSound2D*>(device->CreateSound(CXSound2D::kClassId));
  ASSERT_TRUE(sound->InitializeFromFile("Tone.wav"));
  sound->Play();
  device->UpdateAudio();
  EXPECT_EQ(fake.waveState, kStatePrepared | kStatePlaying);
  fake.endAfterRead = true;
  device->UpdateAudio();
  device->UpdateAudio();
  EXPECT_EQ(device->GetNumActiveSounds(), 0u);
  EXPECT_EQ(sound->GetStatus(), eSoundStatus_Stopped);
  sound->Release();
}

// The voice limit stops nothing with voices 0. A sound that stops itself
// during the pass leaves after it: the sounds behind it in the list are
// still updated (their gains sent again) in the same pass.
TEST_F(FakeAudioTest, VoicesZeroAndASoundStoppingItselfDuringThePass) {
  SAudioParams params{};
  ASSERT_EQ(device->Initialize(&params, engine), eAudioDeviceResult_Success);
  CXSound2D* sounds[3];
  for (CXSound2D*& sound : sounds) {
    sound = BankSound();
    sound->SetPriority(0.1f);
    sound->Play();
  }
  device->UpdateAudio();
  EXPECT_EQ(device->GetNumActiveSounds(), 3u);
  fake.states[sounds[0]->GetCue()] = kStateStopped;
  const int before[3] = {0, fake.matrixCalls[sounds[1]->GetCue()], fake.matrixCalls[sounds[2]->GetCue()]};
  device->UpdateAudio();
  EXPECT_EQ(device->GetNumActiveSounds(), 2u);
  EXPECT_EQ(sounds[0]->GetCue(), nullptr);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(fake.matrixCalls[sounds[i]->GetCue()], before[i] + 1) << i;
  for (CXSound2D* sound : sounds) sound->Release();
}

// A placed loop that no output hears rests: its cue is not started, or is
// paused, until a gain is above zero again, while the sound reads as
// playing throughout. A sound that ends on its own plays on unheard, so
// that it ends when it would have.
TEST_F(FakeAudioTest, SilentLoopsRestOutOfTheMix) {
  SAudioParams params{};
  ASSERT_EQ(device->Initialize(&params, engine), eAudioDeviceResult_Success);
  auto* loop = static_cast<CXSound3D*>(NewSound(CXSound3D::kClassId, true));
  auto* once = static_cast<CXSound3D*>(NewSound(CXSound3D::kClassId, false));
  loop->Play();
  once->Play();
  device->UpdateAudio();
  EXPECT_EQ(fake.states[loop->GetCue()], kStatePrepared) << "a silent loop is not started";
  EXPECT_EQ(fake.states[once->GetCue()], kStatePlaying);
  const struct {
    float gain;
    uint32_t state;
  } steps[] = {{0.5f, kStatePlaying}, {0.0f, kStatePaused}, {0.25f, kStatePlaying}, {0.0f, kStatePaused}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.gain);
    fake.gain3d = step.gain;
    loop->SetPosition(GVector3(0, 0, step.gain));  // the placement moved: gains are computed again
    device->UpdateAudio();
    EXPECT_EQ(fake.states[loop->GetCue()], step.state);
    EXPECT_EQ(loop->IsResting(), step.gain == 0.0f);
    EXPECT_EQ(loop->GetStatus(), eSoundStatus_Playing);
  }
  EXPECT_EQ(device->GetNumActiveSounds(), 2u);
  // The game's own pause and resume of a resting loop.
  loop->Pause();
  EXPECT_EQ(loop->GetStatus(), eSoundStatus_Paused);
  loop->Play();
  device->UpdateAudio();
  EXPECT_EQ(fake.states[loop->GetCue()], kStatePaused);
  EXPECT_TRUE(loop->IsResting());
  EXPECT_EQ(loop->GetStatus(), eSoundStatus_Playing);
  loop->Stop();
  EXPECT_FALSE(loop->IsResting());
  EXPECT_EQ(device->GetNumActiveSounds(), 1u);
  loop->Release();
  once->Release();
}

// Over the voice limit, a resting sound goes before a heard one of the
// same priority, whatever their order in the list.
TEST_F(FakeAudioTest, TheVoiceLimitStopsAnUnheardSoundFirst) {
  SAudioParams params{};
  params.voices = 2;
  ASSERT_EQ(device->Initialize(&params, engine), eAudioDeviceResult_Success);
  CXSound* unheard = NewSound(CXSound3D::kClassId, true);
  CXSound* heard[2] = {BankSound(), BankSound()};
  unheard->SetPriority(0.5f);
  unheard->Play();
  device->UpdateAudio();
  ASSERT_TRUE(unheard->IsResting());
  for (CXSound* sound : heard) {
    sound->SetPriority(0.5f);
    sound->Play();
  }
  device->UpdateAudio();
  EXPECT_EQ(device->GetNumActiveSounds(), 2u);
  EXPECT_EQ(unheard->GetCue(), nullptr) << "stopped";
  for (CXSound* sound : heard) EXPECT_EQ(sound->GetStatus(), eSoundStatus_Playing);
  unheard->Release();
  for (CXSound* sound : heard) sound->Release();
}

// Every failure of the audio engine answers false or plays nothing, leaves
// no bank, cue or registration behind, and the object works again after.
TEST_F(FakeAudioTest, EngineFailuresLeaveNothingHalfMade) {
  char dir[] = "/tmp/orv_fake_audio_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string stem = std::string(dir) + "/bank";
  for (const char* ext : {".xwb", ".xsb"}) {
    FILE* f = std::fopen((stem + ext).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("bytes the fake never reads", f);
    std::fclose(f);
  }
  SAudioParams params{};
  ASSERT_EQ(device->Initialize(&params, engine), eAudioDeviceResult_Success);
  CXWaveBank::SetStreamingPrepareSeconds(0.2);
  const struct {
    const char* name;
    bool streaming;
    void (*fail)(FakeLayer&);
  } cases[] = {
      {"sound bank refused", false, [](FakeLayer& f) { f.failSoundBank = true; }},
      {"wave properties unreadable", false, [](FakeLayer& f) { f.failWaveInfo = true; }},
      {"streaming bank never prepares", true, [](FakeLayer& f) { f.bankState = kStatePreparing; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.fail(fake);
    CXWaveBank bank;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bank.Open((stem + ".xwb").c_str(), c.streaming));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(bank.GetNumWaves(), 0u);
    EXPECT_EQ(fake.banksAlive, 0);
    fake.failSoundBank = fake.failWaveInfo = false;
    fake.bankState = kStatePrepared;
    EXPECT_TRUE(bank.Open((stem + ".xwb").c_str(), c.streaming));
    EXPECT_EQ(bank.GetNumWaves(), 2u);
  }
  EXPECT_EQ(fake.banksAlive, 0);
  CXWaveBank::SetStreamingPrepareSeconds(5.0);
  // A cue that cannot be prepared: the sound stays out of the device's list.
  CXSound2D* sound = BankSound();
  fake.failPrepare = true;
  sound->Play();
  EXPECT_EQ(device->GetNumActiveSounds(), 0u);
  EXPECT_EQ(sound->GetRefCounter(), 1);
  EXPECT_EQ(sound->GetStatus(), eSoundStatus_None);
  fake.failPrepare = false;
  sound->Play();
  EXPECT_EQ(device->GetNumActiveSounds(), 1u);
  EXPECT_EQ(sound->GetStatus(), eSoundStatus_Playing);
  sound->Release();
  for (const char* ext : {".xwb", ".xsb"}) std::remove((stem + ext).c_str());
  ::rmdir(dir);
}

}  // namespace
