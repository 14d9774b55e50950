// A movie's sound through the audio device: SDL's disk driver writes the
// final mix to a file (32-bit float, interleaved), where the tone shows at
// the player's volume, and not at all when sound was not wanted.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio_settings_file.h"
#include "engine/runtime/DX9VideoPlayer.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/VideoManager.h"
#include "engine/runtime/XAudioDevice.h"
#include "pl/video/video.h"

namespace {

using namespace ORV;

// The amplitude of a tone in a capture: a high percentile of the sizes of
// the samples where it sounds (0 for silence throughout). The decoding
// thread feeds the sound as it reaches each picture, so a machine too busy
// to decode in real time leaves the output silent between the pieces it
// fed, in any number of places; how much of the capture sounds does not
// move the level.
double ToneLevel(const std::vector<float>& samples) {
  std::vector<float> sounding;
  for (float s : samples)
    if (std::fabs(s) > 1e-4f) sounding.push_back(std::fabs(s));
  if (sounding.empty()) return 0.0;
  const size_t pick = sounding.size() * 9 / 10;
  std::nth_element(sounding.begin(), sounding.begin() + pick, sounding.end());
  return sounding[pick];
}

// The level reads alike from a tone played whole, one with silence before
// and after it, and one with gaps all through it (a sound fed late).
TEST(ToneLevelTest, GapsDoNotMoveTheLevel) {
  const double kPi = 3.14159265358979323846;
  auto tone = [&](size_t frames, float amplitude, size_t gapEvery, size_t gapLength, size_t silence) {
    std::vector<float> out(silence, 0.0f);
    for (size_t i = 0; i < frames; ++i)
      out.push_back(gapEvery && i % gapEvery < gapLength ? 0.0f
                                                          : amplitude * float(std::sin(2.0 * kPi * 500.0 * i / 48000.0)));
    out.insert(out.end(), silence, 0.0f);
    return out;
  };
  const double whole = ToneLevel(tone(19200, 0.5f, 0, 0, 0));
  EXPECT_NEAR(0.5, whole, 0.01);
  EXPECT_NEAR(whole, ToneLevel(tone(19200, 0.5f, 0, 0, 48000)), 0.005);
  EXPECT_NEAR(whole, ToneLevel(tone(19200, 0.5f, 1500, 1000, 4000)), 0.005);
  EXPECT_NEAR(0.5, ToneLevel(tone(19200, 0.25f, 1500, 1000, 0)) / whole, 0.01);
  EXPECT_EQ(0.0, ToneLevel(std::vector<float>(4096, 0.0f)));
}

class VideoSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/orv_video_sound_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_capture = m_dir + "/capture.raw";
    m_driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", m_capture.c_str(), 1);
    m_settings = std::make_unique<AudioSettingsFile>(m_dir);
    m_engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
    ASSERT_EQ(m_engine->InitFileSystem(), eEngineResult_Success);
    RegisterVideoPlayerClasses();
    pl::video::MovieDescription d;
    d.frames = 10;
    d.framesPerSecond = 25;
    d.toneFrequency = 500;
    d.toneLevel = 0.5;
    d.sampleRate = 22050;
    d.channels = 1;
    ASSERT_TRUE(pl::video::WriteMovie(d, m_dir + "/tone.wmv", nullptr));
  }
  void TearDown() override {
    m_settings.reset();
    if (m_engine) GMemDelete(gmem, m_engine);
    setenv("SDL_AUDIODRIVER", m_driver.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  // Plays the movie to its end on a fresh device; the level of the tone on
  // output 0 of the capture (ToneLevel).
  double PlayAndCapture(bool audio, float volume) {
    std::remove(m_capture.c_str());
    {
      CXAudioDevice device;
      SAudioParams params{};
      params.speakerConfig = 1;
      std::snprintf(params.globalSettingsFile, sizeof params.globalSettingsFile, "%s", m_settings->Path().c_str());
      EXPECT_EQ(eAudioDeviceResult_Success, device.Initialize(&params, m_engine));
      auto* player = static_cast<CDX9VideoPlayer*>(CVideoManager::Create(ClassId::CDX9VideoPlayer));
      player->SetVolume(volume);
      EXPECT_TRUE(player->InitializeFromFile((m_dir + "/tone").c_str(), audio, false, nullptr));
      EXPECT_EQ(audio, player->HasSound());
      player->Play();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (player->GetStatus() != eVideoPlayerStatus_Stopped && std::chrono::steady_clock::now() < deadline) {
        device.Update();
        device.Render(nullptr);
        std::this_thread::yield();
      }
      EXPECT_EQ(eVideoPlayerStatus_Stopped, player->GetStatus());
      player->Release();
      device.Terminate();
    }
    const uint32_t channels = 2;
    FILE* f = std::fopen(m_capture.c_str(), "rb");
    if (!f) return 0.0;
    float frame[2];
    std::vector<float> output;
    while (std::fread(frame, sizeof(float), channels, f) == channels) output.push_back(frame[0]);
    std::fclose(f);
    return ToneLevel(output);
  }

  std::string m_dir, m_capture, m_driver;
  std::unique_ptr<AudioSettingsFile> m_settings;
  CEngine* m_engine = nullptr;
};

TEST_F(VideoSoundTest, ToneReachesTheOutputAtTheSetVolume) {
  const double full = PlayAndCapture(true, 1.0f);
  const double half = PlayAndCapture(true, 0.5f);  // -6 dB: half the amplitude
  const double none = PlayAndCapture(false, 1.0f);
  ASSERT_GT(full, 0.1);
  EXPECT_NEAR(0.5, half / full, 0.05);
  EXPECT_LT(none, full * 0.01);
}

}  // namespace
