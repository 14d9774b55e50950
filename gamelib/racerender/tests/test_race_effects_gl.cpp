// A race world drawn on the headless OpenGL device (llvmpipe) with two
// human riders' bikes whose physics records are scripted frame by frame:
// the first spins its rear wheel in a burn-out on tarmac, the second rides
// through sand. Seen from above after two and a half seconds, once with the
// graphics settings' particle switch on and once with it off: the dark
// skid mark behind the first bike and the furrow behind the second lie in
// both frames (the switch governs emitters, not marks), the tyre smoke
// (drawn in the blurred low-resolution pass) and the thrown sand only in
// the first. Every step is driven by the test's own clock, so the frames
// do not depend on the machine's speed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/effects/CKD_BikeEffects.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/racerender/bikes/CKD_RaceBikeHooks.h"
#include "gamelib/racerender/effects/CarEffectPictures.h"
#include "gamelib/racerender/tests/CarEffectTestData.h"
#include "gamelib/racerender/tests/RaceWorldTest.h"
#include "gamelib/racerender/tests/TwoBikeEffectsRace.h"
#include "gamelib/renderlib/ParticleRenderSection.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/physics/TerrainMaterial.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"

namespace {

using ORV::GVector3;

constexpr unsigned kEffectsW = 128, kEffectsH = 128;
constexpr uint32_t kGround = 0xFF808080u;
constexpr float kStep = 1.0f / 30.0f;
constexpr int kFrames = 75;         // 2.5 s: a second of build-up, then smoke
constexpr float kSpeed = 4.5f;      // m/s, both bikes
constexpr float kStartZ = -5.5f;    // both ride along +z from here
constexpr float kTrackX[2] = {-1.5f, 1.5f};
constexpr float kWheelBase = 0.7f;  // each wheel's distance from the body

// The marks' and the particles' look, the stages the pipeline draws: the
// ground marks, then the particle systems.
const char* const kPipeline =
    "<WorldXmlConfig WorldName=\"Race\" DynamicORVCategories=\"Overlay;OverlayDynamic\">"
    "<WorldRenderSection ClassId=\"Default\" WRSectionName=\"ContactPatches\" ObjectFlag=\"OverlayDynamic\""
    " Sorting=\"None\" SortingFunctor=\"None\"/>"
    "<WorldRenderSection ClassId=\"Particles\" WRSectionName=\"Particles\" ObjectFlag=\"Particle\"/>"
    "<Scene Type=\"Race\" ClassId=\"Default\">"
    "<RenderSectionName Name=\"ContactPatches\" VisibilityCheckType=\"SkipVisibility\"/>"
    "<RenderSectionName Name=\"Particles\" VisibilityCheckType=\"SkipVisibility\"/></Scene>"
    "</WorldXmlConfig>";

struct SFrame {
  std::vector<uint32_t> pixels;  // kEffectsW x kEffectsH, rows from the top
  unsigned skidQuads = 0, furrowQuads = 0;
  bool smokeBlurred = false;
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= static_cast<int>(kEffectsW) || y >= static_cast<int>(kEffectsH)) return 0;
    return pixels[static_cast<size_t>(y) * kEffectsW + static_cast<size_t>(x)] | 0xFF000000u;
  }
};

using EffectsRace::Blue;
using EffectsRace::Brightness;
using EffectsRace::Distance;
using EffectsRace::Green;
using EffectsRace::Red;

// The race camera: 10 m over the middle of the two tracks, looking down
// with +z up the frame.
void AimCamera(ORV::CCamera* camera) {
  camera->LookAt(GVector3(0.0f, 10.0f, 0.0f), GVector3(0.0f, 0.0f, 0.0f), GVector3(0.0f, 0.0f, 1.0f));
  camera->SetProjPerspective(60.0f, 1.0f, 0.5f, 100.0f);
  camera->SetViewport(0, 0, kEffectsW, kEffectsH);
}

// Where a ground point lies in the frame.
void PixelOf(const GVector3& p, int& x, int& y) {
  ORV::CCamera* camera = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
  AimCamera(camera);
  ORV::GVector2 s;
  camera->ProjectPoint(p, s);
  camera->Release();
  x = static_cast<int>(s.x);
  y = static_cast<int>(s.y);
}

class RaceEffectsGLTest : public EffectsRace::TwoBikeRaceTest {
 protected:
  void SetUp() override {
    ORV::ResourceCacheTestAccess::Fresh();
    framework_.headlessGL = true;
    framework_.glWidth = kEffectsW;
    framework_.glHeight = kEffectsH;
    TwoBikeRaceTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    targets_.viewport = RenderLib::Viewport{0, 0, kEffectsW, kEffectsH, 0.0f, 1.0f};
    ASSERT_NO_FATAL_FAILURE(effect_test::StageShaders(
        folder_, {"GENERIC.FXOBJ", "SKIDFURROW.FXOBJ", "GENERICPARTICLE.FXOBJ", "BLURRING.FXOBJ"}));
    // The pictures and effect files as the build paints and stages them.
    ASSERT_NO_FATAL_FAILURE(RaceRender::StageCarEffectPictures(folder_));
    const std::string data = effect_test::SourceDir() + "/data/Gfx/CarEffects/";
    for (const char* base : {"Smoke", "Sand", "Dirt", "Grass", "Fall", "FallRider", "Exhaust", "Sparks"})
      for (const char* ext : {".pst", ".pt"}) {
        const std::vector<char> text = effect_test::ReadWhole(data + base + ext);
        ASSERT_FALSE(text.empty()) << base << ext;
        folder_.Write(std::string("Gfx/CarEffects/") + base + ext, std::vector<uint8_t>(text.begin(), text.end()));
      }
    // The particles' low-resolution target, half the view's size.
    auto* low = static_cast<ORV::ITexture2d*>(ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d));
    ASSERT_NE(low, nullptr);
    ASSERT_EQ(low->Initialize(kEffectsW / 2, kEffectsH / 2, 1, ORV::TEXFMT_A8R8G8B8, ORV::PALETTEFORMAT_NONE,
                              ORV::TEXMEMPOOL_DEFAULT, ORV::TEXFLAG_RENDERTARGET, 0, ORV::MULTISAMPLE_NONE),
              ORV::TEXRESULT_SUCCESS);
    targets_.textures[RenderLib::ParticleRenderSection::kLowResTarget] = low;
    // The fixture track binds its terrain types to the materials of the
    // same position (0 tarmac, 1 grass, 2 sand).
    ASSERT_NO_FATAL_FAILURE(MakeBikes({0, 1, 2}));
  }
  void TearDown() override {
    EndRace();
    TwoBikeRaceTest::TearDown();
    for (auto& t : targets_.textures) t.second->Release();
    targets_.textures.clear();
    ORV::ResourceCacheTestAccess::Fresh();
  }
  // The bikes' physics at frame n: both upright on the ground riding along
  // +z; the first on tarmac with its rear wheel spinning in a burn-out
  // (the riding state's skid bits), the second through sand.
  void Script(int n) {
    const int32_t terrain[2] = {0, 2};
    EffectsRace::ScriptBikes(vehicles_, kTrackX, terrain, kStartZ + kSpeed * kStep * static_cast<float>(n), kSpeed,
                             kWheelBase);
  }

  // A race on the fixture world with the particle switch as given, run
  // frame by frame through the bikes' graphics and the world's jobs, and
  // its last frame read back.
  SFrame Race(bool particles) {
    SFrame out;
    StartRaceWorld(kPipeline, 0);
    if (HasFailure()) return out;
    if (!StartBikes(particles, AimCamera)) return out;
    ORV::CThreadManager& jobs = engine_->GetThreadManager();
    ORV::CRenderDevice* device = engine_->GetRenderDevice();
    for (int n = 0; n < kFrames; ++n) {
      Script(n);
      manager_.GetRaceHooks().BeginFrame();
      for (CKD_GraphicsComponent& g : graphics_) {
        g.PostPhysicsUpdate(kStep);
        g.UpdateFrame(1.0f, kStep, false, 0, false);
      }
      float time = kStep * static_cast<float>(n), elapsed = kStep;
      game_->Update(time, elapsed);
      jobs.UpdateMT();
      Sync();
      // The jobs' render side runs every frame, as the render thread's
      // does: a mark quad copied at the synchronisation is written there.
      jobs.RenderMT();
    }
    EXPECT_EQ(device->ClearRenderTarget(7, ORV::GColor(kGround), 1.0f, 0), ORV::RENDERDEVICE_SUCCESS);
    float time = kStep * kFrames, elapsed = kStep;
    game_->Render(device, time, elapsed);
    out.pixels = ReadFrame(kEffectsW, kEffectsH, particles ? "_on.png" : "_off.png");
    ReadMarks(out.skidQuads, out.furrowQuads, out.smokeBlurred);
    EndRace();
    return out;
  }
  ORV::ScratchDataFolder folder_;
};

// Counts, over the ground points of a box (x0..x1, z0..z1, every 0.25 m),
// those whose pixel in this test's frame the test passes.
template <class Test>
int CountOver(float x0, float x1, float z0, float z1, Test test) {
  return EffectsRace::CountOver(PixelOf, x0, x1, z0, z1, test);
}

TEST_F(RaceEffectsGLTest, SmokeAndSandComeWithTheParticleSwitchTheMarksStay) {
  const SFrame on = Race(true);
  ASSERT_FALSE(HasFailure());
  const SFrame off = Race(false);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(on.pixels.size(), off.pixels.size());

  // The marks do not hang on the switch: both races laid the same rings.
  EXPECT_GT(off.skidQuads, 10u) << "the first bike's skid mark";
  EXPECT_GT(off.furrowQuads, 10u) << "the second bike's furrow";
  EXPECT_EQ(on.skidQuads, off.skidQuads);
  EXPECT_EQ(on.furrowQuads, off.furrowQuads);
  EXPECT_TRUE(on.smokeBlurred) << "smoke goes through the blurred low-resolution pass";

  // Without particles: a dark streak along the first bike's track, the
  // sand's brown along the second's, the bare ground between and beside.
  const int ground = Brightness(kGround);
  const auto darkNear = [&](int x, int y) {
    for (int dx = -3; dx <= 3; ++dx)
      if (Brightness(off.At(x + dx, y)) < ground - 90) return true;
    return false;
  };
  const auto sandNear = [&](int x, int y) {
    for (int dx = -3; dx <= 3; ++dx) {
      const uint32_t p = off.At(x + dx, y);
      if (Red(p) - Blue(p) > 15) return true;
    }
    return false;
  };
  const int samples = CountOver(kTrackX[0], kTrackX[0], -3.0f, 3.0f, [](int, int) { return true; });
  EXPECT_GE(CountOver(kTrackX[0], kTrackX[0], -3.0f, 3.0f, darkNear), samples * 9 / 10) << "the skid mark";
  EXPECT_GE(CountOver(kTrackX[1], kTrackX[1], -3.0f, 3.0f, sandNear), samples * 9 / 10) << "the furrow";
  EXPECT_EQ(CountOver(kTrackX[0], kTrackX[0], -3.0f, 3.0f, sandNear), 0) << "no furrow on the tarmac";
  for (const float x : {-4.5f, 0.0f, 4.5f}) {
    int px = 0, py = 0;
    PixelOf(GVector3(x, 0.0f, 0.0f), px, py);
    EXPECT_EQ(off.At(px, py), kGround) << "bare ground at x " << x;
  }

  // With particles: the smoke lightens the ground behind the first bike,
  // the thrown sand changes it behind the second; the rest of the frame is
  // the same picture.
  const auto lighter = [&](int x, int y) { return Brightness(on.At(x, y)) - Brightness(off.At(x, y)) >= 24; };
  const auto changed = [&](int x, int y) { return Distance(on.At(x, y), off.At(x, y)) >= 24; };
  EXPECT_GE(CountOver(kTrackX[0] - 1.0f, kTrackX[0] + 1.0f, -2.0f, 5.0f, lighter), 20) << "the smoke";
  EXPECT_GE(CountOver(kTrackX[1] - 1.0f, kTrackX[1] + 1.0f, -3.0f, 5.0f, changed), 10) << "the sand";
  int differing = 0;
  for (size_t i = 0; i < on.pixels.size(); ++i) differing += (on.pixels[i] | 0xFF000000u) != (off.pixels[i] | 0xFF000000u);
  EXPECT_LT(differing, static_cast<int>(on.pixels.size() / 2)) << "the particles stay near the bikes";
}

}  // namespace
