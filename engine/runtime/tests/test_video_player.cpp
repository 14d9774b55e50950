// The video player against a fake decoder: names, volume, the end of a
// movie (looping or not), stopping, failures, and how the texture renderer
// draws into its target on the recording device.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/render/DX9Texture2d.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/runtime/DX9VideoPlayer.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/VideoManager.h"
#include "engine/runtime/VideoTextureRenderer.h"
#include "engine/runtime/XAudioDevice.h"
#include "pl/gfx/image.h"
#include "pl/video/video.h"

namespace {

using namespace ORV;

// What the fake movies do; set by each test before it opens one.
struct FakeScript {
  uint32_t width = 8, height = 4;
  uint32_t frames = 5;
  double fps = 200.0;
  bool breakAtEnd = false;     // Error in place of End
  bool rewindFails = false;
  std::atomic<int> rewinds{0};
};
FakeScript* g_script = nullptr;

class FakeDecoder : public pl::video::IDecoder {
 public:
  explicit FakeDecoder(FakeScript* script) : m_script(script) {
    m_info.width = script->width;
    m_info.height = script->height;
  }
  const pl::video::MovieInfo& Info() const override { return m_info; }
  pl::video::Step Next(pl::video::Picture* p, pl::video::Sound*) override {
    if (m_broken) return pl::video::Step::Error;
    if (m_next >= m_script->frames) return m_script->breakAtEnd ? pl::video::Step::Error : pl::video::Step::End;
    p->width = m_info.width;
    p->height = m_info.height;
    // Each picture is one colour carrying its number.
    p->pixels.assign(size_t(p->width) * p->height * 4, 0);
    for (size_t i = 0; i < p->pixels.size(); i += 4) {
      p->pixels[i] = static_cast<uint8_t>(m_next);
      p->pixels[i + 2] = 0x80;
    }
    p->time = m_next / m_script->fps;
    ++m_next;
    return pl::video::Step::Picture;
  }
  bool Rewind() override {
    ++m_script->rewinds;
    m_next = 0;
    m_broken = m_script->rewindFails;
    return !m_broken;
  }

 private:
  FakeScript* m_script;
  pl::video::MovieInfo m_info;
  uint32_t m_next = 0;
  bool m_broken = false;
};

// Opens sources that start with "FAKE".
class FakeVideoLayer : public pl::video::IVideoLayer {
 public:
  std::unique_ptr<pl::video::IDecoder> Open(std::unique_ptr<pl::video::Source> source, bool,
                                            std::string* error) override {
    char magic[4] = {};
    if (source->Read(magic, 4) != 4 || std::memcmp(magic, "FAKE", 4) != 0) {
      if (error) *error = "not fake";
      return nullptr;
    }
    return std::make_unique<FakeDecoder>(g_script);
  }
};

bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& step = [] {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    step();
    std::this_thread::yield();
  }
  return true;
}

class VideoPlayerTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    char dir[] = "/tmp/orv_video_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
    ASSERT_EQ(m_engine->InitFileSystem(), eEngineResult_Success);
    m_audio = new CXAudioDevice();
    g_script = &m_script;
    pl::video::SetLayer(&m_layer);
    RegisterVideoPlayerClasses();
    Write("movie.wmv", "FAKE");
  }
  void TearDown() override {
    if (m_player) {
      m_player->Terminate();
      m_player->Release();
    }
    delete m_audio;
    pl::video::SetLayer(nullptr);
    g_script = nullptr;
    GMemDelete(gmem, m_engine);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
    RenderDeviceTest::TearDown();
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(m_dir + "/" + name).parent_path());
    FILE* f = std::fopen((m_dir + "/" + name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  CDX9VideoPlayer* Open(bool loop, const char* name = "movie.wmv") {
    m_player = static_cast<CDX9VideoPlayer*>(CVideoManager::Create(ClassId::CDX9VideoPlayer));
    EXPECT_NE(nullptr, m_player);
    if (m_player && !m_player->InitializeFromFile((m_dir + "/" + name).c_str(), false, loop, nullptr)) return nullptr;
    return m_player;
  }
  ITexture* NewTarget(unsigned w, unsigned h) {
    auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    EXPECT_EQ(TEXRESULT_SUCCESS, t->Initialize(w, h, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT,
                                               TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE));
    return t;
  }

  std::string m_dir;
  CEngine* m_engine = nullptr;
  CXAudioDevice* m_audio = nullptr;
  FakeScript m_script;
  FakeVideoLayer m_layer;
  CDX9VideoPlayer* m_player = nullptr;
};

TEST_F(VideoPlayerTest, NamesWithoutExtensionGetWmv) {
  Write("Intro.WMV", "FAKE");
  Write("dir.v2/clip.WMV", "FAKE");
  Write("noext", "FAKE");
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {
      {"Intro", true},          // "Intro.WMV"
      {"dir.v2/clip", true},    // a dot in a folder is not an extension
      {"noext", false},         // looked for as "noext.WMV"
      {"Intro.bik", false},     // an extension of its own is kept
      {"movie.wmv", true},
      {"missing", false},
  };
  for (const Case& c : cases) {
    auto* player = static_cast<CDX9VideoPlayer*>(CVideoManager::Create(ClassId::CDX9VideoPlayer));
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(eVideoPlayerStatus_NotInitialized, player->GetStatus());
    EXPECT_EQ(c.opens, player->InitializeFromFile((m_dir + "/" + c.name).c_str(), false, false, nullptr)) << c.name;
    EXPECT_EQ(c.opens ? eVideoPlayerStatus_Stopped : eVideoPlayerStatus_NotInitialized, player->GetStatus()) << c.name;
    player->Release();
  }
  EXPECT_EQ(nullptr, CVideoManager::Create(0x12345678u));
}

TEST_F(VideoPlayerTest, VolumeInHundredthsOfDecibels) {
  const struct {
    float volume;
    int32_t expected;
  } cases[] = {{1.0f, 0},        {0.999f, 0},       {2.0f, 0},           {0.5f, -600},   {0.25f, -1200},
               {0.0f, -10000},   {0.00001f, -10000}, {-1.0f, -10000},    {0.0000101f, -9900}, {NAN, -10000}};
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, CDX9VideoPlayer::VolumeToHundredthsOfDb(c.volume)) << c.volume;
  // The stored volume is applied when a movie opens.
  auto* player = static_cast<CDX9VideoPlayer*>(CVideoManager::Create(ClassId::CDX9VideoPlayer));
  player->SetVolume(0.5f);
  ASSERT_TRUE(player->InitializeFromFile((m_dir + "/movie").c_str(), false, false, nullptr));
  EXPECT_EQ(-600, player->GetAppliedVolume());
  player->Release();
}

// A looping movie starts again from its first picture and stays playing and
// listed; any other stops and leaves the audio device's list.
TEST_F(VideoPlayerTest, EndOfMovieLoopsOrStops) {
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    m_script.rewinds = 0;
    CDX9VideoPlayer* player = Open(loop);
    ASSERT_NE(nullptr, player);
    player->Play();
    EXPECT_EQ(eVideoPlayerStatus_Playing, player->GetStatus());
    EXPECT_EQ(1u, m_audio->GetNumActiveVideos());
    if (loop) {
      ASSERT_TRUE(WaitFor([&] { return m_script.rewinds >= 2; }, [&] { m_audio->Update(); }));
      EXPECT_EQ(eVideoPlayerStatus_Playing, player->GetStatus());
      EXPECT_EQ(1u, m_audio->GetNumActiveVideos());
    } else {
      ASSERT_TRUE(WaitFor([&] { return player->GetStatus() == eVideoPlayerStatus_Stopped; }, [&] { m_audio->Update(); }));
      EXPECT_EQ(0u, m_audio->GetNumActiveVideos());
      EXPECT_EQ(0, m_script.rewinds.load());
      EXPECT_EQ(m_script.frames, player->GetPicturesSinceRewind());
      // Played again at its end, it completes again rather than hanging on.
      player->Play();
      EXPECT_EQ(1u, m_audio->GetNumActiveVideos());
      ASSERT_TRUE(WaitFor([&] { return player->GetStatus() == eVideoPlayerStatus_Stopped; }, [&] { m_audio->Update(); }));
      EXPECT_EQ(0u, m_audio->GetNumActiveVideos());
    }
    player->Terminate();
    EXPECT_EQ(0u, m_audio->GetNumActiveVideos());
    m_player->Release();
    m_player = nullptr;
  }
}

// A movie whose last pictures came after the last frame drawn (on a busy
// machine, all of a short movie's) stops at its end all the same, and the
// next frame draws its last picture into the target before the player
// leaves the audio device's list.
TEST_F(VideoPlayerTest, AMovieEndingBetweenFramesDrawsItsLastPicture) {
  ITexture* target = NewTarget(16, 16);
  CDX9VideoPlayer* player = Open(false);
  ASSERT_NE(nullptr, player);
  player->SetTexture(target, 0.0f, 0.0f, 1.0f, 1.0f);
  player->Play();
  ASSERT_TRUE(WaitFor([&] { return player->GetStatus() == eVideoPlayerStatus_Stopped; }, [&] { m_audio->Update(); }));
  EXPECT_FALSE(player->GetRenderer()->IsUpToDate());
  device_->BeginScene("");
  m_audio->Render(device_);
  device_->EndScene();
  EXPECT_TRUE(player->GetRenderer()->IsUpToDate());
  EXPECT_FALSE(Calls("DrawPrimitiveUP").empty());
  pl::gfx::Image image;
  ASSERT_EQ(pl::gfx::kOk, pl::gfx::ReadTexture(player->GetRenderer()->GetInternalTexture()->GetNativeTexture(), &image));
  EXPECT_EQ(m_script.frames - 1, image.At(0, 0).data[0]) << "not the last picture";
  EXPECT_EQ(0u, m_audio->GetNumActiveVideos());
  EXPECT_EQ(eVideoPlayerStatus_Stopped, player->GetStatus());
  target->Release();
}

// A stream that breaks ends like the movie's end: a looping player tries
// once more, and stops when that restart fails too.
TEST_F(VideoPlayerTest, BrokenStreamRestartsOnceThenStops) {
  m_script.breakAtEnd = true;
  m_script.rewindFails = true;
  CDX9VideoPlayer* player = Open(true);
  ASSERT_NE(nullptr, player);
  player->Play();
  ASSERT_TRUE(WaitFor([&] { return player->GetStatus() == eVideoPlayerStatus_Stopped; }, [&] { m_audio->Update(); }));
  EXPECT_EQ(1, m_script.rewinds.load());
  EXPECT_EQ(0u, m_audio->GetNumActiveVideos());
}

TEST_F(VideoPlayerTest, StopOnAStoppedPlayerDoesNothing) {
  CDX9VideoPlayer* player = Open(false);
  ASSERT_NE(nullptr, player);
  // Listed by hand while stopped: a Stop that acted would take it off.
  m_audio->RegisterActiveVideo(player);
  player->Stop();
  EXPECT_EQ(1u, m_audio->GetNumActiveVideos());
  EXPECT_EQ(eVideoPlayerStatus_Stopped, player->GetStatus());
  m_audio->UnregisterActiveVideo(player);
  // Pause and resume keep it listed and playing on.
  player->Play();
  player->Pause();
  EXPECT_EQ(eVideoPlayerStatus_Paused, player->GetStatus());
  EXPECT_EQ(1u, m_audio->GetNumActiveVideos());
  player->Resume();
  EXPECT_EQ(eVideoPlayerStatus_Playing, player->GetStatus());
  ASSERT_TRUE(WaitFor([&] { return player->GetPicturesSinceRewind() == m_script.frames; }));
}

// Whatever fails, the player answers false and stays not initialised, with
// nothing registered; Play then does nothing.
TEST_F(VideoPlayerTest, FailuresLeaveThePlayerNotInitialised) {
  Write("foreign.wmv", "RIFF....");
  struct Case {
    const char* name;
    uint32_t width;
  } cases[] = {{"absent.wmv", 8}, {"foreign.wmv", 8}, {"movie.wmv", 5000}, {"movie.wmv", 0}};
  for (const Case& c : cases) {
    m_script.width = c.width;
    auto* player = static_cast<CDX9VideoPlayer*>(CVideoManager::Create(ClassId::CDX9VideoPlayer));
    EXPECT_FALSE(player->InitializeFromFile((m_dir + "/" + c.name).c_str(), true, true, nullptr)) << c.name;
    EXPECT_EQ(eVideoPlayerStatus_NotInitialized, player->GetStatus());
    EXPECT_EQ(nullptr, player->GetRenderer());
    player->Play();
    EXPECT_EQ(eVideoPlayerStatus_NotInitialized, player->GetStatus());
    EXPECT_EQ(0u, m_audio->GetNumActiveVideos());
    player->Release();
  }
  // A second open of a good movie replaces the first without leaking it.
  m_script.width = 8;
  CDX9VideoPlayer* player = Open(false);
  ASSERT_NE(nullptr, player);
  EXPECT_TRUE(player->InitializeFromFile((m_dir + "/movie.wmv").c_str(), false, false, nullptr));
}

// The parallel mode: the update thread runs Update while the main thread
// renders; a looping movie goes round and round and then ends, with no
// deadlock between the device's list, the player and its renderer.
TEST_F(VideoPlayerTest, UpdateAndRenderOnTwoThreads) {
  m_script.frames = 3;
  ITexture* target = NewTarget(16, 16);
  CDX9VideoPlayer* player = Open(true);
  ASSERT_NE(nullptr, player);
  player->SetTexture(target, 0.25f, 0.25f, 0.75f, 0.75f);
  player->Play();
  // The game's calls come from the update side, as Update does.
  std::atomic<bool> end{false};
  std::thread updater([&] {
    while (!end) {
      m_audio->Update();
      std::this_thread::yield();
    }
    player->Terminate();
  });
  const bool looped = WaitFor([&] { return m_script.rewinds >= 3; }, [&] {
    device_->BeginScene("");
    m_audio->Render(device_);
    device_->EndScene();
  });
  end = true;
  // The main thread keeps rendering while the update side ends the movie.
  const bool ended = WaitFor([&] { return m_audio->GetNumActiveVideos() == 0; }, [&] { m_audio->Render(device_); });
  updater.join();
  EXPECT_TRUE(looped);
  EXPECT_TRUE(ended);
  EXPECT_EQ(eVideoPlayerStatus_NotInitialized, player->GetStatus());
  target->Release();
}

// Drawing: the whole rectangle draws without clearing, a part of the
// target clears it first; a lost internal texture takes no picture.
TEST_F(VideoPlayerTest, RendererClearsOnlyForAPartialRectangle) {
  struct Case {
    float l, t, r, b;
    size_t clears;
  } cases[] = {{0, 0, 1, 1, 0}, {0.25f, 0.25f, 0.75f, 0.75f, 1}, {0, 0, 0.5f, 1, 1}};
  ITexture* target = NewTarget(16, 16);
  for (const Case& c : cases) {
    CDX9VideoPlayer* player = Open(false);
    ASSERT_NE(nullptr, player);
    player->SetTexture(target, c.l, c.t, c.r, c.b);
    ASSERT_NE(nullptr, player->GetRenderer()->GetInternalTexture());
    EXPECT_EQ(8u, player->GetRenderer()->GetInternalTexture()->GetWidth(0));
    EXPECT_EQ(target, player->GetTexture());
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return player->GetRenderer()->HasPendingPicture(); }));
    rec_->Clear();
    device_->BeginScene("");
    m_audio->Render(device_);
    device_->EndScene();
    EXPECT_TRUE(player->GetRenderer()->IsUpToDate());
    EXPECT_EQ(c.clears, Calls("Clear").size()) << c.l;
    EXPECT_FALSE(Calls("SetRenderTarget").empty());
    player->Stop();
    m_player->Release();
    m_player = nullptr;
  }
  CDX9VideoPlayer* player = Open(false);
  player->SetTexture(target, 0, 0, 1, 1);
  player->GetRenderer()->GetInternalTexture()->SetFlags(TEXFLAG_LOST, ~0u);
  player->Play();
  ASSERT_TRUE(WaitFor([&] { return player->GetRenderer()->HasPendingPicture(); }));
  rec_->Clear();
  player->Render(device_);
  EXPECT_FALSE(player->GetRenderer()->IsUpToDate());
  EXPECT_FALSE(player->GetRenderer()->HasPendingPicture());  // dropped all the same
  EXPECT_TRUE(Calls("SetRenderTarget").empty());
  target->Release();
}

}  // namespace
