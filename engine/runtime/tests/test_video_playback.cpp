// Movies from the movie writer played into render-target textures, on the
// headless OpenGL device (pictures read back from the target) and on the
// recording device (uploads and draws recorded).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/render/DX9Texture2d.h"
#include "engine/render/RenderDevice.h"
#include "engine/runtime/DX9VideoPlayer.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/VideoManager.h"
#include "engine/runtime/VideoTextureRenderer.h"
#include "engine/runtime/XAudioDevice.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"
#include "pl/gfx/recording.h"
#include "pl/video/video.h"

namespace {

using namespace ORV;

// The largest difference in any of the three low bytes; the top byte, alpha, is ignored. 0x102030
// against 0x142010 differs by 4, 0 and 32 and gives 32. The casts to int keep a negative
// difference from wrapping.
int ColourDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

// The parameter picks the device: true for headless OpenGL, whose target can be read back as
// pixels, false for the recording device, where tests look at the recorded calls and uploads
// instead.
class VideoPlaybackTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 64;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    if (GetParam()) {
      std::string reason;
      // The skip returns from SetUp at once, leaving the later members null. TearDown still runs,
      // which is why it tests its pointers.
      if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &m_native, &reason)))
        GTEST_SKIP() << "no headless OpenGL: " << reason;
    } else {
      ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pp, &m_native));
    }
    m_device = new CRenderDevice;
    pl::gfx::SurfaceDesc desc{};
    // Same order as a framework's callbacks: created first, then reset. TearDown mirrors it with
    // lost, then destroyed.
    ASSERT_EQ(0, CRenderDevice::OnCreateDevice(m_native, &desc, m_device));
    CRenderDevice::OnResetDevice(m_native, &desc, m_device);
    // A writable array, since mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/orv_video_play_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
    ASSERT_EQ(m_engine->InitFileSystem(), eEngineResult_Success);
    m_audio = new CXAudioDevice();
    RegisterVideoPlayerClasses();
  }
  void TearDown() override {
    // Teardown goes from user to used: the player before the target it draws into and the audio
    // device that updates it, then the engine, and the native device last.
    if (m_player) {
      m_player->Terminate();
      m_player->Release();
    }
    if (m_target) m_target->Release();
    delete m_audio;
    if (m_engine) GMemDelete(gmem, m_engine);
    if (m_device) {
      CRenderDevice::OnLostDevice(m_device);
      CRenderDevice::OnDestroyDevice(m_device);
      delete m_device;
    }
    pl::gfx::SafeRelease(m_native);
    std::error_code ec;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
  }

  // Writes the movie, creates a render target of the given size and plays into the rectangle l, t,
  // r, b, given as fractions of that target. Player and target are kept in members for TearDown to
  // release, so call it once per test; a second call would overwrite both pointers.
  CDX9VideoPlayer* Start(const pl::video::MovieDescription& d, bool loop, unsigned targetW, unsigned targetH,
                         float l, float t, float r, float b) {
    std::string error;
    EXPECT_TRUE(pl::video::WriteMovie(d, m_dir + "/Movie.wmv", &error)) << error;
    auto* target = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    EXPECT_EQ(TEXRESULT_SUCCESS, target->Initialize(targetW, targetH, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE,
                                                    TEXMEMPOOL_DEFAULT, TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE));
    m_target = target;
    m_player = static_cast<CDX9VideoPlayer*>(CVideoManager::Create(ClassId::CDX9VideoPlayer));
    m_player->SetTexture(target, l, t, r, b);
    // Opened by the engine's rules: "\" separators, another letter case, no extension.
    std::string name = m_dir + "\\movie";
    EXPECT_TRUE(m_player->InitializeFromFile(name.c_str(), false, loop, nullptr));
    m_player->Play();
    return m_player;
  }
  // One frame of the game: the update side, then the render side.
  void Frame() {
    m_audio->Update();
    m_device->BeginScene("");
    m_audio->Render(m_device);
    m_device->EndScene();
  }
  // Tests the condition before drawing, so one that already holds costs no frame. Playback follows
  // real time, hence a limit of ten seconds instead of a number of frames; running out returns
  // false and the test fails rather than hangs.
  bool FramesUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::yield();
    }
    return true;
  }
  std::vector<uint32_t> TargetPixels() {
    const unsigned w = m_target->GetWidth(0), h = m_target->GetHeight(0);
    std::vector<uint32_t> out(w * h);
    SLockedRect r{};
    EXPECT_EQ(TEXRESULT_SUCCESS, m_target->LockSurface(&r, TEXLOCK_READONLY, 0, 0));
    if (!r.bits) return out;
    // Copied row by row because the pitch may be larger than the w * 4 bytes of a packed row.
    for (unsigned y = 0; y < h; ++y) std::memcpy(&out[y * w], static_cast<uint8_t*>(r.bits) + y * r.pitch, w * 4);
    m_target->UnlockSurface(0, 0);
    return out;
  }
  // The frame number the target shows (pattern "numbers", drawn whole).
  int ShownNumber() {
    const std::vector<uint32_t> px = TargetPixels();
    const unsigned w = m_target->GetWidth(0), h = m_target->GetHeight(0);
    int number = 0;
    for (unsigned bit = 0; bit < pl::video::kNumberBits; ++bit) {
      // Samples three quarters of the way down, in the middle of one of kNumberBits equal columns.
      // Multiplying by w before dividing keeps rounding from adding up across the columns.
      const uint32_t c = px[(h * 3 / 4) * w + (bit * w / pl::video::kNumberBits) + w / pl::video::kNumberBits / 2];
      // A bright green channel means a set bit, with bit 0 in the leftmost column: only columns 0
      // and 2 bright reads as 1 + 4 = 5.
      if (((c >> 8) & 0xFF) > 128) number |= 1 << bit;
    }
    return number;
  }

  pl::gfx::IDevice* m_native = nullptr;
  CRenderDevice* m_device = nullptr;
  std::string m_dir;
  CEngine* m_engine = nullptr;
  CXAudioDevice* m_audio = nullptr;
  CDX9VideoPlayer* m_player = nullptr;
  ITexture* m_target = nullptr;
};

// Colour bars in the upper-left quarter of the target; the rest cleared.
TEST_P(VideoPlaybackTest, ColourBarsFillTheRectangleAndTheRestIsCleared) {
  pl::video::MovieDescription d;
  d.width = 64;
  d.height = 48;
  d.frames = 5;
  // Half of 128 by 96 is 64 by 48, exactly the movie's size, so picture and target pixels
  // correspond one to one.
  Start(d, false, 128, 96, 0.0f, 0.0f, 0.5f, 0.5f);
  ASSERT_TRUE(FramesUntil([&] { return m_player->GetRenderer()->IsUpToDate(); }));
  ITexture2d* picture = m_player->GetRenderer()->GetInternalTexture();
  ASSERT_NE(nullptr, picture);
  // The internal texture has the movie's width, not the target's 128.
  EXPECT_EQ(64u, picture->GetWidth(0));
  if (!GetParam()) {
    // Recording: the upload sits in the internal texture, the draw in the record.
    std::vector<std::string> draws = m_native->GetRecorder()->CallsStartingWith("DrawPrimitiveUP");
    EXPECT_FALSE(draws.empty());
    pl::gfx::Image image;
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::ReadTexture(picture->GetNativeTexture(), &image));
    uint32_t c;
    // Row 24, pixel 12, four bytes a pixel in rows of 64: the middle of bar 1, which spans pixels
    // 8 to 15.
    std::memcpy(&c, image.At(0, 0).data.data() + (24 * 64 + 12) * 4, 4);
    EXPECT_LE(ColourDistance(pl::video::ColourBarColours()[1], c), 24);
    EXPECT_EQ(0xFFu, c >> 24);
    return;
  }
  const std::vector<uint32_t> px = TargetPixels();
  for (unsigned bar = 0; bar < pl::video::kColourBarCount; ++bar) {
    // Bars are 8 pixels wide, so their centres lie at 4, 12, 20 and so on; row 24 is half way down
    // the 48-row picture.
    const unsigned x = bar * 8 + 4;
    EXPECT_LE(ColourDistance(pl::video::ColourBarColours()[bar], px[24 * 128 + x]), 32) << bar;
  }
  // Points (100, 60), (90, 10) and (10, 80) lie outside the 64 by 48 rectangle: beyond both edges,
  // to the right only, and below only. Alpha must be zero too.
  for (unsigned at : {60u * 128 + 100, 10u * 128 + 90, 80u * 128 + 10}) EXPECT_EQ(0u, px[at]) << at;
}

// Pausing holds the picture; rewinding shows the first picture again; a
// looping movie comes back to its first picture on its own.
// Pictures read back from the OpenGL device only.
class VideoPlaybackGLTest : public VideoPlaybackTest {};

TEST_P(VideoPlaybackGLTest, PauseHoldsRewindAndLoopReturnToTheFirstPicture) {
  pl::video::MovieDescription d;
  d.pattern = pl::video::Pattern::FrameNumbers;
  d.width = 64;
  d.height = 16;
  d.framesPerSecond = 20;
  d.frames = 12;
  Start(d, true, 64, 16, 0.0f, 0.0f, 1.0f, 1.0f);
  // Waiting for picture 3 or later makes the return to picture 0 after Rewind a visible change.
  ASSERT_TRUE(FramesUntil([&] { return m_player->GetRenderer()->IsUpToDate() && ShownNumber() >= 3; }));
  m_player->Pause();
  EXPECT_EQ(eVideoPlayerStatus_Paused, m_player->GetStatus());
  Frame();  // a picture handed over just before the pause
  const int held = ShownNumber();
  // Four picture times later the same picture is still shown.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < until) {
    Frame();
    ASSERT_EQ(held, ShownNumber());
  }
  m_player->Rewind();
  // Rewind was called on a paused player and sets it playing again, with no call to Play.
  EXPECT_EQ(eVideoPlayerStatus_Playing, m_player->GetStatus());
  ASSERT_TRUE(FramesUntil([&] { return ShownNumber() == 0; }));
  // Played through to the end and round again.
  ASSERT_TRUE(FramesUntil([&] { return ShownNumber() == 11; }));
  // Pictures run from 0 to 11. Going from 11 back to 0 without a Rewind can only be the loop.
  ASSERT_TRUE(FramesUntil([&] { return ShownNumber() == 0; }));
  EXPECT_EQ(eVideoPlayerStatus_Playing, m_player->GetStatus());
  EXPECT_EQ(1u, m_audio->GetNumActiveVideos());
}

TEST_P(VideoPlaybackTest, NonLoopingMovieStopsAndLeavesTheList) {
  pl::video::MovieDescription d;
  d.pattern = pl::video::Pattern::MovingBlock;
  d.framesPerSecond = 50;
  d.frames = 6;
  Start(d, false, 64, 48, 0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(1u, m_audio->GetNumActiveVideos());
  ASSERT_TRUE(FramesUntil([&] { return m_player->GetStatus() == eVideoPlayerStatus_Stopped; }));
  EXPECT_EQ(0u, m_audio->GetNumActiveVideos());
  // All six pictures are counted, so none was dropped on the way to the end.
  EXPECT_EQ(6u, m_player->GetPicturesSinceRewind());
}

// Files the player cannot use fail cleanly, whatever is wrong with them.
TEST_P(VideoPlaybackTest, UnusableFilesFailCleanly) {
  pl::video::MovieDescription d;
  d.frames = 8;
  d.toneFrequency = 500;
  ASSERT_TRUE(pl::video::WriteMovie(d, m_dir + "/good.wmv", nullptr));
  std::vector<uint8_t> good;
  {
    FILE* f = std::fopen((m_dir + "/good.wmv").c_str(), "rb");
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) good.insert(good.end(), buf, buf + n);
    std::fclose(f);
  }
  auto save = [&](const char* name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((m_dir + "/" + name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  std::vector<uint8_t> random(good.size());
  // Looks random but is the same on every run, so a failure can be repeated: index 0 gives 0,
  // index 1 gives 187. The multiplication is done before the shift.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  save("random.wmv", random);
  save("text.wmv", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
  // Keeps the first two thirds, so the data breaks off in the middle of the movie.
  save("truncated.wmv", std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 2 / 3));
  // "absent.wmv" is never written; it stands for the missing file.
  for (const char* name : {"absent.wmv", "random.wmv", "text.wmv", "truncated.wmv"}) {
    SCOPED_TRACE(name);
    // A player of its own for each file, without a target texture and not stored in m_player, so
    // it is released at the end of each pass.
    auto* player = static_cast<CDX9VideoPlayer*>(CVideoManager::Create(ClassId::CDX9VideoPlayer));
    if (player->InitializeFromFile((m_dir + "/" + name).c_str(), true, false, nullptr)) {
      // Opened (a truncated movie still has its header): it plays what it
      // has and stops cleanly.
      player->Play();
      EXPECT_TRUE(FramesUntil([&] { return player->GetStatus() == eVideoPlayerStatus_Stopped; }));
    } else {
      // A failed opening must leave the player as if it had never been initialised.
      EXPECT_EQ(eVideoPlayerStatus_NotInitialized, player->GetStatus());
    }
    // Holds on both paths: a player that failed to open never joins the active list, and one that
    // stopped has left it.
    EXPECT_EQ(0u, m_audio->GetNumActiveVideos());
    player->Release();
  }
}

// Only the OpenGL value, since these tests read numbers out of drawn pixels.
INSTANTIATE_TEST_SUITE_P(Devices, VideoPlaybackGLTest, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return "OpenGL"; });
// Both devices; the returned string becomes the suffix of the test's name, so a failure tells
// which device it ran on.
INSTANTIATE_TEST_SUITE_P(Devices, VideoPlaybackTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OpenGL" : "Recording"; });

}  // namespace
