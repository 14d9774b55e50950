// What the engine's sounds put into the output: SDL's disk driver writes the
// final mix to a file (32-bit float, interleaved), where a 2D sound's pan, a
// 3D sound's place around the listener and its pitch can be measured.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "audio_settings_file.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/XAudioDevice.h"
#include "engine/runtime/XSound2D.h"
#include "engine/runtime/XSound3D.h"
#include "engine/runtime/XWave.h"
#include "engine/runtime/XWaveBank.h"
#include "pl/audio/bank.h"

namespace {

using namespace ORV;

// Per output channel: energy, and zero crossings per loud frame of the
// channel (a measure of the tone's frequency, whatever the mix's rate).
struct SCaptured {
  std::vector<double> energy;
  std::vector<double> crossingsPerFrame;
  double Share(uint32_t channel) const {
    double total = 0.0;
    for (double e : energy) total += e;
    return total > 0.0 ? energy[channel] / total : 0.0;
  }
};

class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/orv_audio_output_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_capture = m_dir + "/capture.raw";
    m_driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", m_capture.c_str(), 1);
    m_settings = std::make_unique<AudioSettingsFile>(m_dir);
    const std::vector<pl::audio::BankWave> waves = {{"Tone", 48000, 1, false, pl::audio::MakeTone(750.0, 48000, 1, 0.3)},
                                                    {"Loop", 22050, 1, true, pl::audio::MakeTone(500.0, 22050, 1, 0.2)}};
    Save("Out.xwb", pl::audio::BuildWaveBank("Out", waves, false));
    Save("Out.xsb", pl::audio::BuildSoundBank("Out", "Out", waves));
    m_engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
    ASSERT_EQ(m_engine->InitFileSystem(), eEngineResult_Success);
  }
  void TearDown() override {
    m_settings.reset();
    if (m_engine) GMemDelete(gmem, m_engine);
    setenv("SDL_AUDIODRIVER", m_driver.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  void Save(const char* name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((m_dir + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // Opens the device on the test's settings, speaker configuration 1.
  eAudioDeviceResult StartDevice(CXAudioDevice& device) {
    SAudioParams params{};
    params.speakerConfig = 1;
    std::snprintf(params.globalSettingsFile, sizeof params.globalSettingsFile, "%s", m_settings->Path().c_str());
    return device.Initialize(&params, m_engine);
  }

  // Plays the bank's tone through the sound `make` sets up on a fresh device,
  // runs frames until it has left the device's list, and measures the mix.
  // `after` sees the sound while it plays.
  SCaptured PlayAndCapture(const std::function<CXSound*(CXWaveBank&)>& make,
                           const std::function<void(CXSound*)>& after = nullptr) {
    std::remove(m_capture.c_str());
    uint32_t channels = 0;
    {
      CXAudioDevice device;
      EXPECT_EQ(StartDevice(device), eAudioDeviceResult_Success);
      channels = device.GetNumOutputChannels();
      CXWaveBank bank;
      EXPECT_TRUE(bank.Open((m_dir + "/Out.xwb").c_str(), false));
      CXSound* sound = make(bank);
      if (!sound) return {};
      sound->Play();
      if (after) after(sound);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (device.GetNumActiveSounds() > 0 && std::chrono::steady_clock::now() < deadline) {
        device.UpdateAudio();
        device.Render(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      EXPECT_EQ(device.GetNumActiveSounds(), 0u) << "the tone plays to its end";
      sound->Release();
    }  // the device's end closes the output, which finishes the file
    SCaptured out;
    out.energy.assign(channels, 0.0);
    out.crossingsPerFrame.assign(channels, 0.0);
    FILE* f = std::fopen(m_capture.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (!f || channels == 0 || channels > 8) return out;
    std::vector<float> last(channels, 0.0f);
    std::vector<size_t> crossings(channels, 0), loud(channels, 0);
    float frame[8];
    while (std::fread(frame, sizeof(float), channels, f) == channels) {
      for (uint32_t c = 0; c < channels; ++c) {
        out.energy[c] += static_cast<double>(frame[c]) * frame[c];
        if (std::fabs(frame[c]) > 1e-4f) ++loud[c];
        if ((last[c] < 0.0f) != (frame[c] < 0.0f) && std::fabs(frame[c] - last[c]) > 1e-4f) ++crossings[c];
        last[c] = frame[c];
      }
    }
    std::fclose(f);
    for (uint32_t c = 0; c < channels; ++c)
      out.crossingsPerFrame[c] = loud[c] ? static_cast<double>(crossings[c]) / loud[c] : 0.0;
    return out;
  }

  CXSound* New2D(CXWaveBank& bank, float pan, float pitch) {
    auto* sound = static_cast<CXSound2D*>(CXAudioDevice::Instance()->CreateSound(CXSound2D::kClassId));
    EXPECT_NE(sound, nullptr);
    if (!sound) return nullptr;
    EXPECT_TRUE(sound->Initialize(const_cast<CXWave*>(bank.GetWave("Tone"))));
    sound->SetPan(pan);
    sound->SetPitch(pitch);
    return sound;
  }

  std::string m_dir, m_capture, m_driver;
  std::unique_ptr<AudioSettingsFile> m_settings;
  CEngine* m_engine = nullptr;
};

// A mono sound's pan takes output 0's share away as it goes right (+1);
// going left (-1) leaves both outputs at the sound's volume.
TEST_F(AudioOutputTest, PanPutsTheToneIntoItsOutputs) {
  const struct {
    float pan;
    double share0;  // output 0's part of the energy
  } cases[] = {{1.0f, 0.0}, {-1.0f, 0.5}, {0.5f, 0.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pan);
    const SCaptured out = PlayAndCapture([&](CXWaveBank& bank) { return New2D(bank, c.pan, 1.0f); });
    ASSERT_GE(out.energy.size(), 2u);
    EXPECT_GT(out.energy[0] + out.energy[1], 100.0);
    // Pan 0.5 halves output 0's gain: a quarter of output 1's energy.
    EXPECT_NEAR(out.Share(0), c.share0, 0.03);
  }
}

// "SetPitch" reaches the cue: a factor of 2 doubles the captured frequency.
TEST_F(AudioOutputTest, PitchChangesTheCapturedFrequency) {
  std::vector<double> rates;
  for (float pitch : {1.0f, 2.0f}) {
    SCOPED_TRACE(pitch);
    const SCaptured out = PlayAndCapture([&](CXWaveBank& bank) { return New2D(bank, 0.0f, pitch); });
    ASSERT_GE(out.crossingsPerFrame.size(), 1u);
    rates.push_back(out.crossingsPerFrame[0]);
  }
  ASSERT_GT(rates[0], 0.0);
  EXPECT_NEAR(rates[1] / rates[0], 2.0, 0.25);
}

// Around the listener (at the origin, facing +z) a 3D sound's gains come
// from the 3D calculation: the captured balance of the outputs is the one
// the computed matrix gives, and a sound ahead on one side and one behind
// on the other land on opposite sides.
TEST_F(AudioOutputTest, ThreeDimensionalPlacementReachesTheOutputs) {
  const GVector3 places[] = {GVector3(-6, 0, 6), GVector3(6, 0, -6), GVector3(0, 0, 8)};
  std::vector<double> shares;
  for (const GVector3& place : places) {
    SCOPED_TRACE(testing::Message() << place.x << " " << place.z);
    float matrix[2] = {};
    const SCaptured out = PlayAndCapture(
        [&](CXWaveBank& bank) -> CXSound* {
          auto* sound = static_cast<CXSound3D*>(CXAudioDevice::Instance()->CreateSound(CXSound3D::kClassId));
          EXPECT_NE(sound, nullptr);
          if (!sound) return nullptr;
          EXPECT_TRUE(sound->Initialize(const_cast<CXWave*>(bank.GetWave("Tone"))));
          sound->SetPosition(place);
          return sound;
        },
        [&](CXSound* sound) {
          const pl::audio::Dsp3D& dsp = static_cast<CXSound3D*>(sound)->GetDsp();
          matrix[0] = dsp.matrix[0];
          matrix[1] = dsp.matrix[1];
        });
    ASSERT_GE(out.energy.size(), 2u);
    EXPECT_GT(out.energy[0] + out.energy[1], 100.0);
    const double expected = matrix[0] * matrix[0] / (matrix[0] * matrix[0] + matrix[1] * matrix[1]);
    EXPECT_NEAR(out.Share(0), expected, 0.05);
    shares.push_back(out.Share(0));
  }
  EXPECT_GT(std::fabs(shares[0] - shares[1]), 0.3) << "ahead-left and behind-right differ";
  EXPECT_LT((shares[0] - 0.5) * (shares[1] - 0.5), 0.0) << "on opposite sides";
  EXPECT_NEAR(shares[2], 0.5, 0.05) << "straight ahead is centred";
}

// A looping placed sound beyond its distance is heard by no output: the
// mixer leaves it out until it comes near again, when it is heard as
// before.
TEST_F(AudioOutputTest, ALoopBeyondItsDistanceIsNotMixed) {
  std::remove(m_capture.c_str());
  uint32_t channels = 0;
  double rate = 0.0;
  {
    CXAudioDevice device;
    ASSERT_EQ(StartDevice(device), eAudioDeviceResult_Success);
    channels = device.GetNumOutputChannels();
    rate = pl::audio::Layer().FinalMixSampleRate(device.GetNativeDevice());
    CXWaveBank bank;
    ASSERT_TRUE(bank.Open((m_dir + "/Out.xwb").c_str(), false));
    auto* sound = static_cast<CXSound3D*>(device.CreateSound(CXSound3D::kClassId));
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->Initialize(const_cast<CXWave*>(bank.GetWave("Loop"))));
    sound->SetMaxDistance(20.0f);
    sound->SetPosition(GVector3(0, 0, 50));
    sound->Play();
    // Frames until the mixer's voice count has been `mixed` for a tenth of
    // a second (the audio engine starts and pauses voices in its own time).
    auto settle = [&](uint32_t mixed) {
      using Clock = std::chrono::steady_clock;
      const auto deadline = Clock::now() + std::chrono::seconds(5);
      auto since = Clock::now();
      uint32_t now = ~0u;
      while (Clock::now() < deadline) {
        device.UpdateAudio();
        device.Render(nullptr);
        const uint32_t count = pl::audio::Layer().GetMixFigures(device.GetNativeDevice()).mixedVoices;
        if (count != now) since = Clock::now();
        now = count;
        if (now == mixed && Clock::now() - since > std::chrono::milliseconds(100)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return now;
    };
    const struct {
      float z;
      uint32_t mixed;
    } places[] = {{50.0f, 0u}, {5.0f, 1u}, {40.0f, 0u}, {2.0f, 1u}};
    for (const auto& place : places) {
      SCOPED_TRACE(place.z);
      sound->SetPosition(GVector3(0, 0, place.z));
      EXPECT_EQ(settle(place.mixed), place.mixed);
      EXPECT_EQ(sound->GetStatus(), eSoundStatus_Playing);
    }
    sound->Stop();
    sound->Release();
  }
  // What was heard: the loop's tone, at its pitch, while it was near.
  FILE* f = std::fopen(m_capture.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_GE(channels, 1u);
  ASSERT_LE(channels, 8u);
  double energy = 0.0;
  size_t loud = 0, crossings = 0;
  float frame[8], last = 0.0f;
  while (std::fread(frame, sizeof(float), channels, f) == channels) {
    energy += static_cast<double>(frame[0]) * frame[0];
    if (std::fabs(frame[0]) > 1e-4f) ++loud;
    if ((last < 0.0f) != (frame[0] < 0.0f) && std::fabs(frame[0] - last) > 1e-4f) ++crossings;
    last = frame[0];
  }
  std::fclose(f);
  EXPECT_GT(energy, 10.0);
  ASSERT_GT(loud, 0u);
  EXPECT_NEAR(static_cast<double>(crossings) / loud * rate / 2.0, 500.0, 40.0);
}

}  // namespace
