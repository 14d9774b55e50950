// The render-target manager: sizes per anti-aliasing mode, the power-of-two
// rounding, target sets and the ping-pong flip, the requested clear, the
// one-shot clear job, failure and a second Initialize. Sizes are checked on
// the recording device; one test makes the whole set on headless OpenGL,
// another draws a scene's last pass over the scene colour straight onto the
// display buffer there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/render/PictureOnDisplay.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/tests/FakeFramework.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/DefaultRenderSection.h"
#include "gamelib/renderlib/DrawScreenQuad.h"
#include "gamelib/renderlib/PrivateRenderTargetManager.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace RenderLib {
namespace {

// The framework's device on headless OpenGL instead of the recorder.
class GLFramework : public rt_test::FakeFramework {
 public:
  using rt_test::FakeFramework::FakeFramework;
  // Covers a device that is still held because Shutdown was not called.
  ~GLFramework() override { pl::gfx::SafeRelease(gl_); }
  bool CreateDevice(bool, uint32_t, uint32_t) override {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 64;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    // On failure the reason text is kept, and the tests on OpenGL print it when they skip.
    if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &gl_, &reason))) return false;
    if (created.f) created.f(gl_, nullptr, created.c);
    if (reset.f) reset.f(gl_, nullptr, reset.c);
    return true;
  }
  void* GetDevice() override { return gl_; }
  void Shutdown(int code) override {
    // The callbacks run while the device is still held, lost before destroyed, the reverse of
    // created and reset in CreateDevice. Without a device neither is called.
    if (gl_) {
      if (lost.f) lost.f(lost.c);
      if (destroyed.f) destroyed.f(destroyed.c);
    }
    pl::gfx::SafeRelease(gl_);
    rt_test::FakeFramework::Shutdown(code);
  }
  pl::gfx::IDevice* gl_ = nullptr;
  std::string reason;
};

// One fixture body serves both devices, with the Framework parameter choosing the recorder or
// headless OpenGL. SetUp does not fail when the render device cannot be made but keeps the result
// in started_, so the recorder tests can assert it while the OpenGL tests skip.
template <class Framework>
class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture() : framework_(&log_) {}
  void SetUp() override {
    // The callbacks belong to the CEngine class and not to one engine, so they are reset here and
    // again in TearDown to keep one test's registrations from reaching the next.
    ORV::CEngine::ResetCallbacks();
    engine_ = ORV::GMemNew<ORV::CEngine>(ORV::gmem, __FILE__, __LINE__, __func__);
    engine_->SetFramework(&framework_);
    std::memset(&params_, 0, sizeof params_);
    params_.width = 64;
    params_.height = 64;
    ASSERT_EQ(ORV::eEngineResult_Success, engine_->Initialize(&params_));
    started_ = engine_->InitRenderDevice(&params_) == ORV::eEngineResult_Success;
  }
  void TearDown() override {
    // The targets go before the engine they were created with. Some tests have already released
    // them, so ReleaseTargets has to bear a repeated call.
    manager_.ReleaseTargets();
    ORV::GMemDelete(ORV::gmem, engine_);
    ORV::CEngine::ResetCallbacks();
  }
  pl::gfx::IRecorder* Recorder() {
    auto* native = static_cast<pl::gfx::IDevice*>(framework_.GetDevice());
    return native ? native->GetRecorder() : nullptr;
  }
  void Sync() { engine_->GetThreadManager().SynchronizeMT(); }
  // A missing texture counts as 0 by 0, so it shows up as a size mismatch and does not crash the
  // test.
  static std::pair<unsigned, unsigned> Size(ORV::ITexture* t) {
    return t ? std::make_pair(t->GetWidth(0), t->GetHeight(0)) : std::make_pair(0u, 0u);
  }

  rt_test::EventLog log_;
  Framework framework_;
  ORV::CEngine* engine_ = nullptr;
  ORV::SEngineParams params_;
  bool started_ = false;
  PrivateRenderTargetManager manager_;
};

using RenderTargetManagerTest = EngineFixture<rt_test::FakeFramework>;
using RenderTargetManagerGLTest = EngineFixture<GLFramework>;
using RtmTex = PrivateRenderTargetManager;

// Ties round down: 3 lies midway between 2 and 4 and gives 2, and 6 gives 4, while 7 is nearer to
// 8. Zero gives 1, so no size becomes empty, and 0x80000001 gives 0x80000000 because the next
// power does not fit in 32 bits.
TEST(RenderTargetRounding, NearestPowerOfTwo) {
  const uint32_t cases[][2] = {{0, 1},   {1, 1},     {2, 1},     {3, 2},          {4, 4},
                               {5, 4},   {6, 4},     {7, 8},     {213, 256},      {160, 128},
                               {426, 512}, {240, 256}, {144, 128}, {0x80000001u, 0x80000000u}};
  for (const auto& c : cases) EXPECT_EQ(c[1], NearestPowerOfTwo(c[0])) << c[0];
  // Only 2, 4 and 6 samples have a mode of their own here; 8 and 3 fall back to mode 0.
  const uint32_t samples[][2] = {{0, 0}, {2, 1}, {4, 2}, {6, 3}, {8, 0}, {3, 0}};
  for (const auto& s : samples) EXPECT_EQ(static_cast<int32_t>(s[1]), RenderTargetManager::AntiAliasingModeOfSamples(s[0]));
}

TEST_F(RenderTargetManagerTest, SizesFollowTheModeAndTheUnscaledBackBuffer) {
  ASSERT_TRUE(started_);
  // Mode 1 doubles the width only, 1280 by 720 becoming 2560 by 720; modes 2 and 3 double both
  // sides, and the unlisted mode 9 behaves like mode 0.
  const struct {
    int32_t mode;
    unsigned W, H;
  } cases[] = {{0, 1280, 720}, {1, 2560, 720}, {2, 2560, 1440}, {3, 2560, 1440}, {9, 1280, 720}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(manager_.CreateTargets(engine_, TargetSize{1280, 720, c.mode}));
    EXPECT_EQ(c.W, manager_.GetViewport()->width);
    EXPECT_EQ(c.H, manager_.GetViewport()->height);
    for (int id : {int(RtmTex::TEX_SCENE_COLOUR_0), int(RtmTex::TEX_SCENE_COLOUR_1), int(RtmTex::TEX_SCENE_DEPTH), int(RtmTex::TEX_SCENE_DEPTH_COLOUR)})
      EXPECT_EQ(std::make_pair(c.W, c.H), Size(manager_.GetTexture(id))) << id;
    // From here on the sizes are the same in every mode, because they do not follow the enlarged
    // scene: half of 1280 by 720 stays 640 by 360 even when the scene is 2560 by 1440.
    EXPECT_EQ(std::make_pair(640u, 360u), Size(manager_.GetTexture(RtmTex::TEX_HALF_SIZE)));
    EXPECT_EQ(std::make_pair(512u, 256u), Size(manager_.GetTexture(RtmTex::TEX_REFLECTION)));
    EXPECT_EQ(std::make_pair(512u, 256u), Size(manager_.GetTexture(RtmTex::TEX_REFLECTION_DEPTH)));
    EXPECT_EQ(std::make_pair(256u, 128u), Size(manager_.GetTexture(RtmTex::TEX_GLOW)));
    EXPECT_EQ(std::make_pair(2048u, 1024u), Size(manager_.GetTexture(RtmTex::TEX_SHADOW_COLOUR)));
    EXPECT_EQ(std::make_pair(2u, 2u), Size(manager_.GetTexture(RtmTex::TEX_SMALL)));
    // An alias id answers the very same texture object as the scene id, not a copy of it.
    EXPECT_EQ(manager_.GetTexture(RtmTex::TEX_SCENE_COLOUR_0), manager_.GetTexture(RtmTex::TEX_ALIAS_COLOUR_0));
    EXPECT_EQ(manager_.GetTexture(RtmTex::TEX_SCENE_DEPTH), manager_.GetTexture(RtmTex::TEX_ALIAS_DEPTH));
    EXPECT_EQ(4u, manager_.GetTexture(RtmTex::TEX_REFLECTION)->GetNumMipmapLevels());
    // The night ids are valid but their targets are not made, and 0, 21 and -1 lie outside the ids
    // 1 to 20; both kinds answer null.
    for (int id : {int(RtmTex::TEX_NIGHT_COLOUR), int(RtmTex::TEX_NIGHT_DEPTH), int(RtmTex::TEX_NIGHT_DEPTH_COLOUR), 0, 21, -1})
      EXPECT_EQ(nullptr, manager_.GetTexture(id)) << id;
    // CreateTargets keeps an existing set, so without this release the next mode would be checked
    // against the old sizes.
    manager_.ReleaseTargets();
  }
}

TEST_F(RenderTargetManagerTest, TargetSetsAndThePingPongPair) {
  ASSERT_TRUE(started_);
  ASSERT_TRUE(manager_.CreateTargets(engine_, TargetSize{64, 48, 0}));
  ORV::ITexture* c0 = manager_.GetTexture(RtmTex::TEX_SCENE_COLOUR_0);
  ORV::ITexture* c1 = manager_.GetTexture(RtmTex::TEX_SCENE_COLOUR_1);
  ORV::ITexture* depthColour = manager_.GetTexture(RtmTex::TEX_SCENE_DEPTH_COLOUR);
  SectionTargetSet set;
  // Two in-place passes: the first writes 1 reading 0, the second the reverse.
  manager_.SetCurrentBuffer(0);
  // The request lists output colour, output depth, input colour and input depth. With 2 as both
  // output and input colour the pass would read what it writes, so the manager hands out one scene
  // texture to write and the other to read.
  manager_.GetTargets(RenderTargetRequest{2, 1, 2, 0}, set);
  EXPECT_EQ(c1, set.colour[0]);
  EXPECT_EQ(c0, set.inputColour);
  EXPECT_EQ(0u, set.kind);
  // The same request again gets the pair swapped, so this pass reads what the first one wrote.
  // After two flips both indices are back at 0.
  manager_.GetTargets(RenderTargetRequest{2, 1, 2, 0}, set);
  EXPECT_EQ(c0, set.colour[0]);
  EXPECT_EQ(c1, set.inputColour);
  EXPECT_EQ(0u, manager_.GetCurrentA());
  EXPECT_EQ(0u, manager_.GetCurrentB());

  // Each row gives a request and the texture ids it must resolve to, with 0 standing for null
  // because GetTexture(0) is null. A pass that writes reflection target 7 and also reads it gets
  // TEX_SMALL as input, while one that writes target 5 reads the reflection itself. The count does
  // not depend on the texture being there: the night row still counts one colour target, with a
  // null pointer.
  const struct {
    RenderTargetRequest request;
    int colour0, colour1, inputColour, inputDepth;
    uint32_t count;
    bool depth;
  } cases[] = {
      {{2, 1, 0, 0}, RtmTex::TEX_SCENE_COLOUR_0, 0, 0, 0, 1, false},  // no depth: one target
      {{2, 2, 0, 2}, RtmTex::TEX_SCENE_COLOUR_0, RtmTex::TEX_SCENE_DEPTH_COLOUR, 0, RtmTex::TEX_SCENE_DEPTH_COLOUR, 2, true},
      {{7, 6, 7, 6}, RtmTex::TEX_REFLECTION, RtmTex::TEX_REFLECTION_DEPTH_COLOUR, RtmTex::TEX_SMALL, RtmTex::TEX_REFLECTION_DEPTH_COLOUR, 2,
       true},
      {{5, 1, 7, 0}, RtmTex::TEX_HALF_SIZE, 0, RtmTex::TEX_REFLECTION, 0, 1, false},
      {{9, 7, 0, 7}, 0, 0, 0, 0, 1, false},  // the night targets are never made
      {{10, 1, 0, 0}, RtmTex::TEX_GLOW, 0, 0, 0, 1, false},
      {{1, 1, 0, 0}, 0, 0, 0, 0, 0, false},
      {{8, 1, 0, 0}, 0, 0, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.outputColour);
    manager_.GetTargets(c.request, set);
    EXPECT_EQ(manager_.GetTexture(c.colour0), set.colour[0]);
    EXPECT_EQ(manager_.GetTexture(c.colour1), set.colour[1]);
    EXPECT_EQ(manager_.GetTexture(c.inputColour), set.inputColour);
    EXPECT_EQ(manager_.GetTexture(c.inputDepth), set.inputDepth);
    EXPECT_EQ(c.count, set.colourCount);
    EXPECT_EQ(c.depth, set.depth != nullptr);
  }
  (void)depthColour;
}

TEST_F(RenderTargetManagerTest, ClearOnceWhenRequestedAndOnceAfterCreation) {
  ASSERT_TRUE(started_);
  pl::gfx::IRecorder* rec = Recorder();
  ASSERT_NE(nullptr, rec);
  // Taken before CreateTargets adds its clear job, so the count at the end shows that the job has
  // left the thread manager.
  const unsigned jobs = engine_->GetThreadManager().GetActiveCount();
  ASSERT_TRUE(manager_.CreateTargets(engine_, TargetSize{64, 48, 0}));
  // A second call creates nothing.
  ORV::ITexture* first = manager_.GetTexture(RtmTex::TEX_SCENE_COLOUR_0);
  // Empties the recorded calls, so a "Create" call found below can only come from the second
  // CreateTargets. That one asks for another size and mode and must still keep the first set.
  rec->Clear();
  ASSERT_TRUE(manager_.CreateTargets(engine_, TargetSize{128, 96, 2}));
  EXPECT_EQ(first, manager_.GetTexture(RtmTex::TEX_SCENE_COLOUR_0));
  EXPECT_TRUE(rec->CallsStartingWith("Create").empty());
  // The clear job runs once and leaves.
  rec->Clear();
  Sync();
  EXPECT_EQ(1u, manager_.GetClearCount());
  // Nine targets (the aliases are the scene pair, the night ones absent)
  // and the six cube faces.
  EXPECT_EQ(15u, rec->CallsStartingWith("Clear(").size());
  // A second synchronisation, to show that the clear count stays at 1.
  Sync();
  EXPECT_EQ(1u, manager_.GetClearCount());
  EXPECT_EQ(jobs, engine_->GetThreadManager().GetActiveCount());

  SectionTargetSet set;
  manager_.GetTargets(RenderTargetRequest{2, 2, 0, 0}, set);
  ORV::CRenderDeviceTargetContext context(engine_->GetRenderDevice());
  rec->Clear();
  // One request covers one bind. The set has two colour textures, so clearing on both binds would
  // record four calls and not two.
  manager_.RequestClear();
  manager_.BindTargets(set, context);
  manager_.BindTargets(set, context);
  EXPECT_EQ(2u, rec->CallsStartingWith("Clear(").size());  // scene and depth colour, once
}

TEST_F(RenderTargetManagerTest, AFailedTargetReleasesEverything) {
  ASSERT_TRUE(started_);
  pl::gfx::IRecorder* rec = Recorder();
  ASSERT_NE(nullptr, rec);
  const unsigned jobs = engine_->GetThreadManager().GetActiveCount();
  // Each object is tried twice before it counts as failed.
  rec->FailCall("CreateCubeTexture", pl::gfx::kErrFail, 2);
  EXPECT_FALSE(manager_.CreateTargets(engine_, TargetSize{64, 48, 0}));
  EXPECT_FALSE(manager_.IsInitialized());
  // The failure is forced at the cube texture, but every id must answer null, so whatever was made
  // before it has been let go too.
  for (int id = 1; id <= 20; ++id) EXPECT_EQ(nullptr, manager_.GetTexture(id)) << id;
  // A clear job left behind would run here on targets that no longer exist. The unchanged job
  // count and a clear count of 0 show that none was left.
  Sync();
  EXPECT_EQ(jobs, engine_->GetThreadManager().GetActiveCount());
  EXPECT_EQ(0u, manager_.GetClearCount());
}

TEST_F(RenderTargetManagerGLTest, WholeSetOnHeadlessOpenGL) {
  if (!started_) GTEST_SKIP() << "no headless OpenGL: " << framework_.reason;
  ASSERT_TRUE(manager_.CreateTargets(engine_, TargetSize{64, 64, 0}));
  for (int id = 1; id <= 20; ++id) {
    // The night ids follow one another, so a range test picks them out; every other id from 1 to
    // 20 must have a texture.
    const bool night = id >= RtmTex::TEX_NIGHT_COLOUR && id <= RtmTex::TEX_NIGHT_DEPTH_COLOUR;
    EXPECT_EQ(!night, manager_.GetTexture(id) != nullptr) << id;
  }
  Sync();
  EXPECT_EQ(1u, manager_.GetClearCount());
}

// A pass that clears its target to a colour and, given an input, draws
// that into the left half.
class PaintSection : public DefaultRenderSection {
 public:
  explicit PaintSection(uint32_t colour) : m_uColour(colour) { SetFlags(3); }
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera*, const std::vector<uint32_t>*, float, float) override {
    // The clear comes first because it covers the whole target; the quad then replaces the left
    // half only, so the right half keeps m_uColour. The quad takes the left half of the input, and
    // point filtering keeps the colours exact for the pixel checks.
    device->ClearRenderTarget(1, ORV::GColor(m_uColour), 1.0f, 0);
    if (ORV::ITexture* input = GetTargets().inputColour)
      DrawScreenQuad(device, input, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f, ORV::GColor(0xFFFFFFFFu),
                     ORV::TEXFILTER_POINT, ORV::TEXFILTER_POINT);
    return 1;
  }

 private:
  uint32_t m_uColour;
};

// Reads one pixel as a 32-bit value through a read-only lock of the top level. A null texture or a
// failed lock gives 0xDEADBEEF, which is none of the painted colours, so the check against a
// colour fails visibly.
uint32_t PixelAt(ORV::ITexture* t, unsigned x, unsigned y) {
  ORV::SLockedRect r{};
  if (!t || t->LockSurface(&r, ORV::TEXLOCK_READONLY, 0, 0) != ORV::TEXRESULT_SUCCESS) return 0xDEADBEEFu;
  uint32_t v;
  // Rows are stepped by the pitch, which may be larger than the width times the 4 bytes of a
  // pixel.
  std::memcpy(&v, static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, 4);
  t->UnlockSurface(0, 0);
  return v;
}

// A red picture, then an in-place pass that makes it blue with the red in
// its left half (the last pass over the scene colour), then a pass that may
// read the scene colour back: where the targets allow it and nothing reads
// the picture back, the in-place pass draws onto the display buffer, the
// same picture texture 1 holds otherwise, and the composer finds the note
// once.
TEST_F(RenderTargetManagerGLTest, TheLastPassDrawsTheSamePictureOntoTheDisplay) {
  if (!started_) GTEST_SKIP() << "no headless OpenGL: " << framework_.reason;
  ORV::CRenderDevice* device = engine_->GetRenderDevice();
  // The first row meets every condition and each other row breaks one. Anti-aliasing mode 1
  // doubles the scene width to 128 while the display stays 64 wide, so that picture cannot be
  // drawn straight onto it.
  const struct {
    const char* why;
    bool allowed;
    int32_t antiAliasing;
    bool readBack;
    bool onDisplay;
  } cases[] = {
      {"allowed", true, 0, false, true},
      {"not allowed", false, 0, false, false},
      {"scene targets larger than the display", true, 1, false, false},
      {"a later pass reads the picture", true, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(manager_.CreateTargets(engine_, TargetSize{64, 64, c.antiAliasing}));
    manager_.SetPictureOnDisplay(c.allowed);
    Sync();  // the clear job
    auto* scene = ORV::GMemNew<CDefaultWorldScene>(ORV::gmem, __FILE__, __LINE__, __func__);
    ASSERT_TRUE(scene->Init(device, &engine_->GetThreadManager(), &manager_, nullptr));
    scene->SetFlags(3);
    scene->SetOptions(false, true, true);
    // The third pass exists only in the read-back case.
    std::vector<CWorldScene::SectionBinding> bindings(c.readBack ? 3 : 2);
    // The first pass writes scene colour 2 without an input, the second has 2 as output and input
    // and so works in place, and the third writes half-size target 5 while reading scene colour 2.
    const RenderTargetRequest requests[] = {{2, 1, 0, 0}, {2, 1, 2, 0}, {5, 1, 2, 0}};
    const uint32_t colours[] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u};
    for (size_t i = 0; i < bindings.size(); ++i) {
      bindings[i].section = ORV::GMemNew<PaintSection>(ORV::gmem, __FILE__, __LINE__, __func__, colours[i]);
      bindings[i].visibilityCheck = CWorldScene::VISIBILITY_SKIP;
      bindings[i].targets = requests[i];
    }
    scene->AddWRSections(bindings);
    Sync();
    ORV::ITexture* display = device->GetDisplayBuffer(0);
    ORV::ITexture* picture = manager_.GetTexture(RtmTex::TEX_SCENE_COLOUR_0);
    // Column 60 lies in the right half of the 64 wide display, which the in-place pass would turn
    // blue. Its value is taken before rendering, to compare with when the display must not change.
    const uint32_t before = PixelAt(display, 60, 10);
    float time = 0.0f, elapsed = 0.0f;
    scene->Render(device, time, elapsed);
    EXPECT_EQ(c.onDisplay, ORV::TakePictureOnDisplay(device, picture));
    EXPECT_FALSE(ORV::TakePictureOnDisplay(device, picture)) << "taken once";
    if (c.onDisplay) {
      // Column 10 is in the left half, where the in-place pass copies the red of the first pass;
      // column 60 shows its own blue.
      EXPECT_EQ(0xFFFF0000u, PixelAt(display, 10, 10));
      EXPECT_EQ(0xFF0000FFu, PixelAt(display, 60, 10));
    } else {
      EXPECT_EQ(before, PixelAt(display, 60, 10)) << "the display is left alone";
      // The column is taken from the picture's width, since with mode 1 the picture is 128 wide
      // and its right half starts at 64: 124 there, 60 otherwise.
      const unsigned right = picture->GetWidth(0) - 4;
      EXPECT_EQ(0xFFFF0000u, PixelAt(picture, 4, 10));
      EXPECT_EQ(0xFF0000FFu, PixelAt(picture, right, 10));
    }
    // The scene was given the manager at Init, so it ends and is released before the targets go.
    // The targets are released for each row because the next CreateTargets would otherwise keep
    // this row's set.
    scene->EndThread();
    Sync();
    scene->Release();
    manager_.ReleaseTargets();
  }
}

}  // namespace
}  // namespace RenderLib
