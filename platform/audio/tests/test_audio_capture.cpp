// What reaches the output: SDL's disk driver writes the final mix to a file
// (32-bit float, interleaved), so a cue's gains can be heard per channel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "pl/audio/audio.h"
#include "pl/audio/bank.h"

namespace {

using namespace pl::audio;

// Every engine a test creates opens the same capture path, and SDL's disk driver opens it for
// writing from empty. A loop's second pass therefore measures its own sound alone, provided the
// first pass's engine has been destroyed by then.
class AudioCaptureTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkstemp replaces the X's in place. The call only reserves a unique
    // name; the descriptor is closed at once since the disk driver opens the path itself.
    char path[] = "/tmp/orv_audio_capture_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    m_path = path;
    // Copied into a string before the setenv below, which may invalidate the pointer getenv
    // returned.
    m_driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    // Both variables have to be set before a test calls CreateEngine, as SDL reads them when it
    // starts its audio and opens the device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", m_path.c_str(), 1);
  }
  void TearDown() override {
    std::remove(m_path.c_str());
    setenv("SDL_AUDIODRIVER", m_driver.c_str(), 1);
  }
  // Energy per output channel of what was captured.
  std::vector<double> Energy(uint32_t channels) {
    // Sums the squares of each channel's samples. A file that can't be opened gives zeros, which
    // then fail the callers' lower bounds. The frame buffer holds eight floats, so channels must
    // not exceed 8.
    std::vector<double> sum(channels, 0.0);
    FILE* f = std::fopen(m_path.c_str(), "rb");
    if (!f) return sum;
    float frame[8];
    // The count is in floats, so an incomplete frame at the end of the file stops the loop instead
    // of being added.
    while (std::fread(frame, sizeof(float), channels, f) == channels)
      for (uint32_t c = 0; c < channels; ++c) sum[c] += static_cast<double>(frame[c]) * frame[c];
    std::fclose(f);
    return sum;
  }

  std::string m_path, m_driver;
};

TEST_F(AudioCaptureTest, MatrixPutsTheToneIntoOneChannel) {
  const auto settings = BuildGlobalSettings();
  std::vector<BankWave> waves = {{"Tone", 48000, 1, false, MakeTone(1000.0, 48000, 1, 0.3)}};
  const auto xwb = BuildWaveBank("W", waves, false);
  const auto xsb = BuildSoundBank("S", "W", waves);
  // One pass per side: the second proves that the tone follows the matrix and doesn't land in
  // channel 0 by default.
  for (uint32_t side : {0u, 1u}) {
    SCOPED_TRACE(side);
    Engine* engine = Layer().CreateEngine(settings.data(), settings.size(), 2, 250);
    ASSERT_NE(engine, nullptr);
    // The width is asked of the engine, as both the matrix and the file's frames are laid out by
    // it. At least 2 channels are needed for a left and a right, and at most 8 fit the arrays
    // here.
    const uint32_t channels = Layer().FinalMixChannels(engine);
    ASSERT_GE(channels, 2u);
    ASSERT_LE(channels, 8u);
    WaveBank* wb = Layer().CreateInMemoryWaveBank(engine, xwb.data(), xwb.size());
    SoundBank* sb = Layer().CreateSoundBank(engine, wb, xsb.data(), xsb.size());
    Cue* cue = Layer().PrepareCue(sb, 0, 0);
    ASSERT_NE(cue, nullptr);
    // One gain per output channel for the single source channel. With two outputs, side 1 gives
    // {0, 1}: nothing on the left, full level on the right.
    float matrix[8] = {};
    matrix[side] = 1.0f;
    Layer().CueSetMatrix(cue, 1, channels, matrix);
    Layer().CuePlay(cue);
    uint32_t state = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Ends when the state can't be read, the cue has stopped or five seconds are over, so a cue
    // that hangs fails the check below instead of blocking the run. The tone itself lasts 0.3 s.
    while (Layer().CueState(cue, &state) && !(state & kStateStopped) && std::chrono::steady_clock::now() < deadline) {
      Layer().DoWork(engine);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(state & kStateStopped);
    // Users go before what they use: cue, sound bank, wave bank, engine. The energy is read only
    // after the engine is gone, when the output has stopped writing to the file.
    Layer().CueDestroy(cue);
    Layer().DestroySoundBank(sb);
    Layer().DestroyWaveBank(wb);
    Layer().DestroyEngine(engine);
    const auto energy = Energy(channels);
    EXPECT_GT(energy[side], 100.0);
    // For two sides, 1 - side is the other one. A hundredth of the energy allows a tenth of the
    // amplitude to leak across.
    EXPECT_LT(energy[1 - side], energy[side] * 0.01);
  }
}

// "SetPitch" drives the pitch curve of the written settings: a factor of 2
// doubles the tone's frequency in the output (counted in zero crossings).
TEST_F(AudioCaptureTest, SetPitchChangesTheFrequency) {
  const auto settings = BuildGlobalSettings();
  std::vector<BankWave> waves = {{"Tone", 48000, 1, false, MakeTone(500.0, 48000, 1, 0.4)}};
  const auto xwb = BuildWaveBank("W", waves, false);
  const auto xsb = BuildSoundBank("S", "W", waves);
  std::vector<double> crossingsPerSecond;
  for (float pitch : {1.0f, 2.0f}) {
    SCOPED_TRACE(pitch);
    Engine* engine = Layer().CreateEngine(settings.data(), settings.size(), 2, 250);
    ASSERT_NE(engine, nullptr);
    const uint32_t channels = Layer().FinalMixChannels(engine);
    WaveBank* wb = Layer().CreateInMemoryWaveBank(engine, xwb.data(), xwb.size());
    SoundBank* sb = Layer().CreateSoundBank(engine, wb, xsb.data(), xsb.size());
    Cue* cue = Layer().PrepareCue(sb, 0, 0);
    ASSERT_NE(cue, nullptr);
    // Set before the cue plays, so that the whole tone sounds at one pitch; a change midway would
    // mix two frequencies in the count.
    ASSERT_TRUE(Layer().CueSetVariable(cue, Layer().CueVariableIndex(cue, "SetPitch"), pitch));
    Layer().CuePlay(cue);
    uint32_t state = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Layer().CueState(cue, &state) && !(state & kStateStopped) && std::chrono::steady_clock::now() < deadline) {
      Layer().DoWork(engine);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Layer().CueDestroy(cue);
    Layer().DestroySoundBank(sb);
    Layer().DestroyWaveBank(wb);
    Layer().DestroyEngine(engine);
    // Crossings of channel 0 over the frames that carry sound.
    FILE* f = std::fopen(m_path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    float frame[8];
    float last = 0.0f;
    // A crossing is a change of sign with a step above 1e-4, which keeps tiny ripples around
    // silence out of the count. The frames above that level are counted separately as the measure
    // of duration.
    size_t crossings = 0, loud = 0;
    while (std::fread(frame, sizeof(float), channels, f) == channels) {
      if (std::fabs(frame[0]) > 1e-4f) ++loud;
      if ((last < 0.0f) != (frame[0] < 0.0f) && std::fabs(frame[0] - last) > 1e-4f) ++crossings;
      last = frame[0];
    }
    std::fclose(f);
    // Rules out a silent capture, and with it a division by zero in the rate below.
    ASSERT_GT(loud, 1000u);
    // Divided by the sounding frames because the faster tone is also shorter. 500 Hz for 0.4 s
    // makes about 400 crossings; at factor 2 there are still about 400, but in half the frames, so
    // the rate doubles.
    crossingsPerSecond.push_back(static_cast<double>(crossings) / loud);
  }
  // The ideal ratio is 2; 1.6 leaves room for resampling and for quiet samples missing from the
  // loud count.
  EXPECT_GT(crossingsPerSecond[1], crossingsPerSecond[0] * 1.6);
}

}  // namespace

namespace {

// A streamed voice reaches the output at its gain: half the gain is a
// quarter of the energy. A voice outliving its engine answers failure.
TEST_F(AudioCaptureTest, StreamedVoicePlaysAtItsGain) {
  const auto settings = BuildGlobalSettings();
  const std::vector<int16_t> tone = MakeTone(600.0, 22050, 1, 0.3);
  std::vector<double> energies;
  for (float gain : {1.0f, 0.5f}) {
    SCOPED_TRACE(gain);
    Engine* engine = Layer().CreateEngine(settings.data(), settings.size(), 2, 250);
    ASSERT_NE(engine, nullptr);
    const uint32_t channels = Layer().FinalMixChannels(engine);
    StreamVoice* voice = Layer().CreateStreamVoice(engine, 22050, 1);
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(Layer().StreamSetVolume(voice, gain));
    // Fed in pieces, as a decoder would.
    const uint32_t piece = 2048;
    // The tone has about 6615 samples: three full pieces of 2048 and a last one of about 471,
    // which the min cuts to what is left. All are queued before the voice runs, so playback can't
    // run dry between them.
    for (size_t at = 0; at < tone.size(); at += piece)
      ASSERT_TRUE(Layer().StreamSubmit(voice, tone.data() + at, static_cast<uint32_t>(std::min<size_t>(piece, tone.size() - at))));
    ASSERT_TRUE(Layer().StreamRun(voice, true));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Layer().StreamQueued(voice) > 0 && std::chrono::steady_clock::now() < deadline) {
      Layer().DoWork(engine);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(0u, Layer().StreamQueued(voice));
    // Samples and frames are the same number only because the voice is mono.
    EXPECT_EQ(tone.size(), Layer().StreamPlayedFrames(voice));
    // Destroyed before the voice on purpose, to check the calls on a voice without an engine. It
    // also ends the capture before its energy is read.
    Layer().DestroyEngine(engine);
    EXPECT_FALSE(Layer().StreamSubmit(voice, tone.data(), 16));
    EXPECT_FALSE(Layer().StreamRun(voice, true));
    Layer().DestroyStreamVoice(voice);
    energies.push_back(Energy(channels)[0]);
  }
  ASSERT_GT(energies[0], 100.0);
  // The first pass is full gain and the second half, so the ratio has to lie between 0.22 and
  // 0.28. The bound above keeps the divisor away from zero.
  EXPECT_NEAR(0.25, energies[1] / energies[0], 0.03);
}

}  // namespace

namespace {

// The reverberation lays a decaying tail over the final mix: a short burst
// sounds on well after its end in a room, and not once the room is turned
// off again.
TEST_F(AudioCaptureTest, ReverbLeavesATailAfterTheSound) {
  const auto settings = BuildGlobalSettings();
  std::vector<BankWave> waves = {{"Burst", 48000, 1, false, MakeTone(800.0, 48000, 1, 0.1)}};
  const auto xwb = BuildWaveBank("W", waves, false);
  const auto xsb = BuildSoundBank("S", "W", waves);
  Reverb room;
  room.wetPercent = 50.0f;
  room.decaySeconds = 2.0f;
  EXPECT_FALSE(Layer().SetReverb(nullptr, &room));
  std::vector<size_t> sounding;
  uint32_t rate = 0;
  // The order fixes the indices: sounding[0] is the dry run, sounding[1] the one with the room.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "room" : "room turned off");
    Engine* engine = Layer().CreateEngine(settings.data(), settings.size(), 2, 250);
    ASSERT_NE(engine, nullptr);
    const uint32_t channels = Layer().FinalMixChannels(engine);
    rate = Layer().FinalMixSampleRate(engine);
    ASSERT_GT(rate, 0u);
    ASSERT_TRUE(Layer().SetReverb(engine, &room));
    // The room is set first and then removed, so the dry run also shows that turning it off leaves
    // no tail behind.
    if (!keep) {
      ASSERT_TRUE(Layer().SetReverb(engine, nullptr));
    }
    WaveBank* wb = Layer().CreateInMemoryWaveBank(engine, xwb.data(), xwb.size());
    SoundBank* sb = Layer().CreateSoundBank(engine, wb, xsb.data(), xsb.size());
    Cue* cue = Layer().PrepareCue(sb, 0, 0);
    ASSERT_NE(cue, nullptr);
    Layer().CuePlay(cue);
    uint32_t state = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Layer().CueState(cue, &state) && !(state & kStateStopped) && std::chrono::steady_clock::now() < deadline) {
      Layer().DoWork(engine);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(state & kStateStopped);
    // The output runs on for another second of frames.
    auto frames = [&] {
      FILE* f = std::fopen(m_path.c_str(), "rb");
      if (!f) return 0L;
      std::fseek(f, 0, SEEK_END);
      const long size = std::ftell(f);
      std::fclose(f);
      // Length of the growing capture in whole frames, read afresh on each call while the engine
      // still writes.
      return size / static_cast<long>(sizeof(float) * channels);
    };
    // The wait is measured in written frames and not in time, since the disk driver needn't write
    // at the speed of the clock. Destroying the engine as soon as the cue stops would cut the tail
    // off.
    const long until = frames() + static_cast<long>(rate);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (frames() < until && std::chrono::steady_clock::now() < deadline) {
      Layer().DoWork(engine);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(frames(), until);
    Layer().CueDestroy(cue);
    Layer().DestroySoundBank(sb);
    Layer().DestroyWaveBank(wb);
    Layer().DestroyEngine(engine);
    FILE* f = std::fopen(m_path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    float frame[8];
    size_t count = 0;
    while (std::fread(frame, sizeof(float), channels, f) == channels)
      if (std::fabs(frame[0]) > 1e-4f) ++count;
    std::fclose(f);
    sounding.push_back(count);
  }
  // The burst itself is a tenth of a second; the room adds at least a
  // further quarter of a second of sound.
  ASSERT_GT(sounding[0], rate / 20);
  // At 48000 Hz the burst is 4800 frames: the dry run must exceed 2400 sounding frames, and the
  // room must add more than 12000 to whatever the dry run had.
  EXPECT_GT(sounding[1], sounding[0] + rate / 4);
}

}  // namespace
