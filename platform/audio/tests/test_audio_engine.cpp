// The FAudio layer on the silent output: an engine from the writer's
// settings, in-memory and streaming banks, a cue played to its end, a wave
// file, and sound banks that reach outside what is loaded refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "pl/audio/audio.h"
#include "pl/audio/bank.h"

namespace {

using namespace pl::audio;

// Pumps the engine until the condition holds, and returns false once the time is up. The condition
// is tested first, so one that already holds returns true without any engine work. Conditions may
// store what they read, as the cue tests do with the state.
bool WaitFor(Engine* engine, const std::function<bool()>& done, double seconds = 5.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Layer().DoWork(engine);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Gives each test a new engine on SDL's dummy output, two short waves and a scratch directory.
// Tests may destroy the engine themselves, but must then set m_engine to null.
class AudioEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    // Has to come before CreateEngine, or SDL would pick a real output.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    m_settings = BuildGlobalSettings();
    m_engine = Layer().CreateEngine(m_settings.data(), m_settings.size(), 2, 250);
    ASSERT_NE(m_engine, nullptr);
    // Tests address these by position: wave and cue 0 play once, wave and cue 1 loop. Both last
    // 0.1 s.
    m_waves = {{"Short", 22050, 1, false, MakeTone(440.0, 22050, 1, 0.1)},
               {"Looped", 22050, 2, true, MakeTone(660.0, 22050, 2, 0.1)}};
    char dir[] = "/tmp/orv_audio_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
    // Gets null after a test that has already destroyed the engine.
    Layer().DestroyEngine(m_engine);
    std::system(("rm -rf " + m_dir).c_str());
  }
  // Writes into the scratch directory, which TearDown removes whole, so tests needn't delete their
  // files. The full path is returned for the calls that open by name.
  std::string Save(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = m_dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

  std::vector<uint8_t> m_settings;
  Engine* m_engine = nullptr;
  std::vector<BankWave> m_waves;
  std::string m_dir;
};

TEST_F(AudioEngineTest, CuePlaysToItsEndAndLoopsWhenAsked) {
  const auto xwb = BuildWaveBank("Waves", m_waves, false);
  const auto xsb = BuildSoundBank("Sounds", "Waves", m_waves);
  WaveBank* wb = Layer().CreateInMemoryWaveBank(m_engine, xwb.data(), xwb.size());
  ASSERT_NE(wb, nullptr);
  ASSERT_EQ(Layer().WaveCount(wb), 2u);
  WaveInfo info;
  ASSERT_TRUE(Layer().GetWaveInfo(wb, 1, &info));
  EXPECT_STREQ(info.name, "Looped");
  EXPECT_EQ(info.channels, 2u);
  EXPECT_EQ(info.sampleRate, 22050u);
  // Two waves make 0 and 1 the valid indices; 2 is the first one past the end.
  EXPECT_FALSE(Layer().GetWaveInfo(wb, 2, &info));
  SoundBank* sb = Layer().CreateSoundBank(m_engine, wb, xsb.data(), xsb.size());
  ASSERT_NE(sb, nullptr);
  // Cues carry the names of the waves they were built from and follow their order, so "Looped" is
  // cue 1.
  EXPECT_EQ(Layer().CueIndex(sb, "Looped"), 1);
  EXPECT_EQ(Layer().CueIndex(sb, "Missing"), kInvalidIndex);
  EXPECT_EQ(Layer().PrepareCue(sb, 7, 0), nullptr);

  Cue* shortCue = Layer().PrepareCue(sb, 0, 0);
  Cue* loopCue = Layer().PrepareCue(sb, 1, 0);
  ASSERT_TRUE(shortCue && loopCue);
  EXPECT_NE(Layer().CueVariableIndex(shortCue, "SetPitch"), kInvalidIndex);
  ASSERT_TRUE(Layer().CuePlay(shortCue));
  ASSERT_TRUE(Layer().CuePlay(loopCue));
  uint32_t state = 0;
  // This wait also times the loop: both waves are equally long, so once the short cue has stopped,
  // a cue that didn't loop would be at its end too.
  EXPECT_TRUE(WaitFor(m_engine, [&] { return Layer().CueState(shortCue, &state) && (state & kStateStopped); }));
  ASSERT_TRUE(Layer().CueState(loopCue, &state));
  EXPECT_TRUE(state & kStatePlaying) << "the looped cue outlives its 0.1 s";
  EXPECT_TRUE(Layer().CuePause(loopCue, true));
  // Read without any engine work in between: the paused flag must show as soon as the pause call
  // returns.
  ASSERT_TRUE(Layer().CueState(loopCue, &state));
  EXPECT_TRUE(state & kStatePaused);
  EXPECT_TRUE(Layer().CueStop(loopCue));
  // Cues go before the sound bank and the sound bank before the wave bank, as destroying a bank
  // first would take its cues along.
  Layer().CueDestroy(shortCue);
  Layer().CueDestroy(loopCue);
  Layer().DestroySoundBank(sb);
  Layer().DestroyWaveBank(wb);
}

TEST_F(AudioEngineTest, StreamingBankPrepares) {
  const std::string path = Save("s.xwb", BuildWaveBank("Stream", m_waves, true));
  WaveBank* wb = Layer().CreateStreamingWaveBank(m_engine, path.c_str());
  ASSERT_NE(wb, nullptr);
  // A streaming bank is read from its file in the background, so it exists before it is ready. Its
  // state is polled while the engine is pumped, until the prepared flag appears.
  EXPECT_TRUE(WaitFor(m_engine, [&] { return (Layer().WaveBankState(wb) & kStatePrepared) != 0; }));
  WaveInfo info;
  ASSERT_TRUE(Layer().GetWaveInfo(wb, 0, &info));
  EXPECT_TRUE(info.streaming);
  Layer().DestroyWaveBank(wb);
  // The same waves in the in-memory layout: the file is a valid bank, and only the layout is wrong
  // for streaming.
  const std::string memoryLayout = Save("m.xwb", BuildWaveBank("Stream", m_waves, false));
  EXPECT_EQ(Layer().CreateStreamingWaveBank(m_engine, memoryLayout.c_str()), nullptr);
}

TEST_F(AudioEngineTest, SoundBankReachingOutsideIsRefused) {
  // Holds a single wave, so index 0 is the only one a sound bank may refer to.
  const auto xwb = BuildWaveBank("Waves", {m_waves[0]}, false);
  WaveBank* wb = Layer().CreateInMemoryWaveBank(m_engine, xwb.data(), xwb.size());
  ASSERT_NE(wb, nullptr);
  // Fails by name alone: its wave index would fit, but it asks for a bank called "Elsewhere" while
  // the loaded one is "Waves".
  const auto otherBank = BuildSoundBank("S", "Elsewhere", {m_waves[0]});
  // Here the name matches, but the second cue refers to wave 1, which the loaded bank lacks.
  const auto tooManyWaves = BuildSoundBank("S", "Waves", m_waves);
  EXPECT_EQ(Layer().CreateSoundBank(m_engine, wb, otherBank.data(), otherBank.size()), nullptr);
  EXPECT_EQ(Layer().CreateSoundBank(m_engine, wb, tooManyWaves.data(), tooManyWaves.size()), nullptr);
  Layer().DestroyWaveBank(wb);
}

TEST_F(AudioEngineTest, WaveFilePlays) {
  const std::string path = Save("tone.wav", BuildWav(m_waves[0]));
  Wave* wave = Layer().PrepareWaveFile(m_engine, path.c_str());
  ASSERT_NE(wave, nullptr);
  WaveInfo info;
  ASSERT_TRUE(Layer().GetWaveFileInfo(wave, &info));
  EXPECT_EQ(info.sampleRate, 22050u);
  // Set before playing, so the pitch applies from the first sample on.
  EXPECT_TRUE(Layer().WaveSetPitch(wave, 2.0f));
  ASSERT_TRUE(Layer().WavePlay(wave));
  uint32_t state = 0;
  EXPECT_TRUE(WaitFor(m_engine, [&] { return Layer().WaveState(wave, &state) && (state & kStateStopped); }));
  Layer().WaveDestroy(wave);
  EXPECT_EQ(Layer().PrepareWaveFile(m_engine, (m_dir + "/none.wav").c_str()), nullptr);
}

// The engine goes first (its shutdown destroys what it made): the handles
// held meanwhile answer failure and can still be destroyed.
TEST_F(AudioEngineTest, HandlesOutlivingTheirEngineFailSafely) {
  const auto xwb = BuildWaveBank("Waves", m_waves, false);
  const auto xsb = BuildSoundBank("Sounds", "Waves", m_waves);
  const std::string path = Save("tone.wav", BuildWav(m_waves[0]));
  WaveBank* wb = Layer().CreateInMemoryWaveBank(m_engine, xwb.data(), xwb.size());
  SoundBank* sb = Layer().CreateSoundBank(m_engine, wb, xsb.data(), xsb.size());
  // The looping cue, so that it is certainly still playing when its engine is destroyed and can't
  // have ended by itself.
  Cue* cue = Layer().PrepareCue(sb, 1, 0);
  Wave* wave = Layer().PrepareWaveFile(m_engine, path.c_str());
  ASSERT_TRUE(wb && sb && cue && wave);
  ASSERT_TRUE(Layer().CuePlay(cue));
  Layer().DestroyEngine(m_engine);
  // Keeps TearDown from destroying the same engine a second time.
  m_engine = nullptr;
  uint32_t state = 0;
  EXPECT_FALSE(Layer().CueState(cue, &state));
  EXPECT_FALSE(Layer().CuePlay(cue));
  EXPECT_FALSE(Layer().WavePlay(wave));
  EXPECT_EQ(Layer().PrepareCue(sb, 0, 0), nullptr);
  // "Short" is in the bank and would be found at 0 with the engine alive, so the invalid index
  // comes from the dead engine and not from a missing name.
  EXPECT_EQ(Layer().CueIndex(sb, "Short"), kInvalidIndex);
  // Each handle is still released by its own call: losing the engine makes it useless but doesn't
  // end the caller's ownership.
  Layer().CueDestroy(cue);
  Layer().WaveDestroy(wave);
  Layer().DestroySoundBank(sb);
  Layer().DestroyWaveBank(wb);
}

// The library destroys a bank's cues with the bank (and the cues playing a
// wave bank's waves with the wave bank): a cue kept after that is dead, and
// destroying it later must not free it a second time.
TEST_F(AudioEngineTest, CuesDieWithTheirBanks) {
  const auto xwb = BuildWaveBank("Waves", m_waves, false);
  const auto xsb = BuildSoundBank("Sounds", "Waves", m_waves);
  // Either bank can take the cue with it, so each is destroyed first once, with new handles for
  // each round.
  for (const bool soundBankFirst : {true, false}) {
    SCOPED_TRACE(soundBankFirst);
    WaveBank* wb = Layer().CreateInMemoryWaveBank(m_engine, xwb.data(), xwb.size());
    SoundBank* sb = Layer().CreateSoundBank(m_engine, wb, xsb.data(), xsb.size());
    Cue* cue = Layer().PrepareCue(sb, 1, 0);
    ASSERT_TRUE(wb && sb && cue);
    ASSERT_TRUE(Layer().CuePlay(cue));
    if (soundBankFirst) {
      Layer().DestroySoundBank(sb);
      // The cleanup below destroys both banks in either round; the null turns the call for the one
      // already gone into a call without a bank.
      sb = nullptr;
    } else {
      Layer().DestroyWaveBank(wb);
      wb = nullptr;
    }
    uint32_t state = 0;
    // Cue 1 loops, so it can't have ended on its own: the failure shows that the bank's
    // destruction reached the handle.
    EXPECT_FALSE(Layer().CueState(cue, &state));
    EXPECT_FALSE(Layer().CueStop(cue));
    Layer().CueDestroy(cue);
    Layer().DestroySoundBank(sb);
    Layer().DestroyWaveBank(wb);
  }
}

TEST(AudioPitch, FactorToCents) {
  // Cents are 1200 times the base-2 logarithm of the factor, held to one octave either way. Factor
  // 4 would be 2400 and gives 1200; 0.01 would be about -7973 and gives -1200. Zero has no
  // logarithm and takes the lower limit.
  const struct { float factor; int16_t cents; } cases[] = {{1.0f, 0}, {2.0f, 1200}, {0.5f, -1200}, {4.0f, 1200}, {0.01f, -1200}, {0.0f, -1200}};
  for (const auto& c : cases) EXPECT_EQ(PitchFactorToCents(c.factor), c.cents) << c.factor;
}

TEST(AudioEngineStart, RefusesDamagedSettings) {
  auto xgs = BuildGlobalSettings();
  // One missing byte at the end is enough: the settings are checked against their full length
  // before an engine is made from them.
  xgs.pop_back();
  EXPECT_EQ(Layer().CreateEngine(xgs.data(), xgs.size(), 2, 250), nullptr);
}

}  // namespace

namespace {

// The final mix has the channels asked for (the speaker setting's), with
// their speaker mask, so that matrices and 3D agree with what is mixed.
TEST(AudioEngineStart, FinalMixHasTheChannelsAskedFor) {
  // This test has no fixture, so it selects the silent output itself.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const auto xgs = BuildGlobalSettings();
  // Each mask has one bit per speaker, so its bit count equals the channels. 0x33 is binary
  // 110011: front left and right plus back left and right, without the centre and low-frequency
  // bits that 0x3F adds.
  const struct { uint32_t channels, mask; } cases[] = {{2, 0x3}, {4, 0x33}, {6, 0x3F}, {8, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    Engine* engine = Layer().CreateEngine(xgs.data(), xgs.size(), c.channels, 250);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(Layer().FinalMixChannels(engine), c.channels);
    EXPECT_EQ(Layer().FinalMixChannelMask(engine), c.mask);
    uint8_t handle[20];
    EXPECT_TRUE(Layer().Init3D(engine, handle));
    Layer().DestroyEngine(engine);
  }
}

}  // namespace
