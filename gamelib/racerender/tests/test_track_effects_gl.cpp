// The car effects on the test track, drawn on the headless OpenGL device
// (llvmpipe): the race world made as the race makes it from the track's
// staged scene description (its render pipeline, environment, drawable
// world and scenery, the scenery placed with a fixed seed so that every
// run lays it out alike), with two human riders' bikes whose physics
// records are scripted frame by frame. The first spins its rear wheel in
// a burn-out on the tarmac of the main straight, the second rides on the
// grass verge beside it; their wheels report the track's terrain types,
// which the track's terrain table binds to its materials. Seen from above
// after two and a half seconds, once with the graphics settings' particle
// switch on and once with it off: the dark skid mark behind the first
// bike and the grass furrow behind the second lie in both frames, the tyre
// smoke (blurred low-resolution particles) and the thrown grass only in
// the first. Every step is driven by the test's own clock, so the frames
// do not depend on the machine's speed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/effects/CKD_BikeEffects.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/racerender/bikes/CKD_RaceBikeHooks.h"
#include "gamelib/racerender/tests/RaceWorldTest.h"
#include "gamelib/racerender/tests/TwoBikeEffectsRace.h"
#include "gamelib/renderlib/CKD_DropManager.h"
#include "gamelib/renderlib/CSceneDescription.h"
#include "gamelib/renderlib/DrawScreenQuad.h"
#include "gamelib/renderlib/PrivateRenderTargetManager.h"
#include "gamelib/scene/CKD_CrowdManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/physics/TerrainMaterial.h"
#include "orv/FileSystemPC.h"
#include "orv/Hash.h"

namespace track_effects_gl_test {

namespace {

using ORV::GVector3;

constexpr unsigned kW = 256, kH = 256;
constexpr float kStep = 1.0f / 30.0f;
constexpr int kFrames = 75;     // 2.5 s: a second of build-up, then smoke
constexpr int kDrawnFrames = 3;
constexpr float kSpeed = 4.5f;  // m/s, both bikes
constexpr float kStartZ = 20.0f;
// The main straight runs along +z from the start line at the origin: road
// from x -6 to 6, the kerb to 7, grass to 19.
constexpr float kTrackX[2] = {2.5f, 11.0f};
constexpr float kWheelBase = 0.7f;
// The track's terrain types as its builder names them, and the positions
// of the materials of those names in the terrain file.
constexpr int32_t kTarmacType = 0, kGrassType = 2;
constexpr int32_t kBoundMaterial[3] = {0, 3, 1};  // TARMAC, CORDOLO, GRASS
constexpr int32_t kScenerySeed = 4242;

struct SFrame {
  std::vector<uint32_t> pixels;  // kW x kH, rows from the top
  unsigned skidQuads = 0, furrowQuads = 0;
  bool smokeBlurred = false;
  bool grassThrown = false, sandThrown = false;  // by the second bike
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= static_cast<int>(kW) || y >= static_cast<int>(kH)) return 0;
    return pixels[static_cast<size_t>(y) * kW + static_cast<size_t>(x)] | 0xFF000000u;
  }
};

using EffectsRace::Blue;
using EffectsRace::Brightness;
using EffectsRace::Distance;
using EffectsRace::Green;
using EffectsRace::Red;

// The race camera: 14 m over the ground between the two bikes' lines and
// a little behind, looking down the straight (the track's visible sets go
// by the view's heading, so the view keeps one), +z up the frame.
const GVector3 kLookAt(6.5f, 0.0f, 27.0f);
const GVector3 kEye = kLookAt + GVector3(0.0f, 14.0f, -5.0f);
void AimCamera(ORV::CCamera* camera) {
  camera->LookAt(kEye, kLookAt, GVector3(0.0f, 0.0f, 1.0f));
  camera->SetProjPerspective(60.0f, 1.0f, 0.5f, 100.0f);
  camera->SetViewport(0, 0, kW, kH);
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

class TrackEffectsGLTest : public EffectsRace::TwoBikeRaceTest {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    ORV::ResourceCacheTestAccess::Fresh();
    framework_.headlessGL = true;
    framework_.glWidth = kW;
    framework_.glHeight = kH;
    TwoBikeRaceTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    ASSERT_TRUE(std::filesystem::exists(dir / "Data.mix")) << dir;
    ASSERT_TRUE(std::filesystem::exists(dir / "Tracks" / "testring_sunny.scn")) << dir;
    // The game's folder: its archives, shaders, pictures and effect files.
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    files_.Initialize();
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK);
    ASSERT_TRUE(CMixerRTLib::LoadValidLibs("mixfiles.lst"));
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    started_ = true;
    ASSERT_TRUE(RenderLib::RenderTargetManager::Initialize(engine_, RenderLib::TargetSize{kW, kH, 0}));
    CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
    helper.SetLoader(nullptr);
    helper.GetArchiveLoader().SetDevice(engine_->GetRenderDevice());
    helper.SetReleaseQueue(&engine_->GetReleaseQueue());
    helper.SetEffectsDeferred(true);
    // The track's dry scene, as the race reads it.
    for (const auto& type : kSceneFiles) scene_.AddFileType(type[0], type[1]);
    ASSERT_TRUE(scene_.Load("Tracks\\testring_sunny.scn"));
    ASSERT_NO_FATAL_FAILURE(MakeBikes(kBoundMaterial));
  }
  void TearDown() override {
    EndRace();
    if (started_) {
      // What the helper holds goes through the engine's queue while the
      // device lives.
      CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
      helper.ReleasePendingWorld(true);
      helper.ReleaseAll();
      helper.ReleaseEffects();
      helper.ProcessReleases();
      helper.SetReleaseQueue(nullptr);
      helper.SetEffectsDeferred(false);
      helper.GetArchiveLoader().SetDevice(nullptr);
      static_cast<RenderLib::PrivateRenderTargetManager*>(RenderLib::RenderTargetManager::GetInstance())
          ->ReleaseTargets();
    }
    TwoBikeRaceTest::TearDown();
    if (started_) {
      CMixerRTLib::ResetCache();
      FreeStaticResources();
      SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
      files_.Destroy();
      ORV::SetCurrentFileSystem(nullptr);
      std::filesystem::current_path(old_);
    }
    CKD_CrowdManager::GetInstance().SetPlacerSeed(0);
    ORV::ResourceCacheTestAccess::Fresh();
  }

  // The race world as the race builds it for the track: pipeline and
  // environment, the drawable world, the scenery (seeded) and the race
  // set-up of a dry race.
  void StartTrackWorld() {
    game_ = dynamic_cast<ORV::CGameWorld*>(ORV::CWorldManager::Create(RaceRender::ClassId::CGameWorld));
    ASSERT_NE(game_, nullptr);
    world_ = game_;
    game_->SetSchedulerEnabled(false);
    game_->SetEngine(engine_, RenderLib::RenderTargetManager::GetInstance());
    ASSERT_TRUE(game_->Load(scene_.GetFile("RenderPipeFile"), scene_.GetFile("EnvFile")));
    ORV::CWorld* track = CRaceResourceHelper::GetInstance().LoadTrackWorld(scene_.GetFile("ScnFile0"));
    ASSERT_NE(track, nullptr) << scene_.GetFile("ScnFile0");
    game_->SetSourceWorld(track);
    CKD_CrowdManager& crowd = CKD_CrowdManager::GetInstance();
    crowd.SetPlacerSeed(kScenerySeed);
    ASSERT_TRUE(crowd.LoadCrowd(scene_.GetFile("CrowdFile"), "Data\\TrackScenery.xml"));
    crowd.AddCrowdToWorld(game_);
    EXPECT_EQ(game_->SetupRace(0), 1);
    Sync();
  }
  void EndRace() {
    if (!game_) return;
    // The race's order: the bikes let go of the world before it goes, the
    // scenery after it.
    TwoBikeRaceTest::EndRace();
    CKD_CrowdManager::GetInstance().Unload();
  }

  // The bikes' physics at frame n: both upright on the ground riding along
  // +z; the first on the tarmac with its rear wheel spinning in a burn-out
  // (the riding state's skid bits), the second on the grass.
  void Script(int n) {
    const int32_t terrain[2] = {kTarmacType, kGrassType};
    EffectsRace::ScriptBikes(vehicles_, kTrackX, terrain, kStartZ + kSpeed * kStep * static_cast<float>(n), kSpeed,
                             kWheelBase);
  }

  // A race on the track with the particle switch as given, run frame by
  // frame through the bikes' graphics and the world's jobs; its last frame
  // drawn and read back.
  SFrame Race(bool particles) {
    SFrame out;
    StartTrackWorld();
    if (HasFailure()) return out;
    ORV::CCamera* camera = StartBikes(particles, AimCamera);
    if (!camera) return out;
    ORV::CThreadManager& jobs = engine_->GetThreadManager();
    ORV::CRenderDevice* device = engine_->GetRenderDevice();
    for (int n = 0; n < kFrames; ++n) {
      Script(n);
      manager_.GetRaceHooks().BeginFrame();
      for (CKD_GraphicsComponent& g : graphics_) {
        g.PostPhysicsUpdate(kStep);
        g.UpdateFrame(1.0f, kStep, false, 0, false);
      }
      AimCamera(camera);
      // The sun's shadows follow what the camera looks at, as the race
      // sets them every frame.
      game_->SetShadowFocus(kLookAt, kLookAt - kEye);
      float time = kStep * static_cast<float>(n), elapsed = kStep;
      game_->Update(time, elapsed);
      jobs.UpdateMT();
      Sync();
      // The jobs' render side runs every frame, as the render thread's
      // does: a mark quad copied at the synchronisation is written there.
      // The last frames are drawn: a scene's visible set is worked out
      // during one render and used from the next synchronisation on.
      const bool draw = n + kDrawnFrames >= kFrames;
      if (draw) RenderLib::RenderTargetManager::GetInstance()->RequestClear();
      jobs.RenderMT();
      if (draw) game_->Render(device, time, elapsed);
    }
    ShowRaceView(device);
    out.pixels = ReadFrame(kW, kH, particles ? "_track_on.png" : "_track_off.png");
    ReadMarks(out.skidQuads, out.furrowQuads, out.smokeBlurred);
    if (const CKD_BikeEffects* second = manager_.GetRaceHooks().GetEffects(graphics_[1])) {
      out.grassThrown = second->IsOn(CKD_BikeEffects::kGrassRear);
      out.sandThrown = second->IsOn(CKD_BikeEffects::kSandRear);
    }
    EndRace();
    return out;
  }

  // The race view is left in target 1 for the 2-D layer; here it goes to
  // the back buffer.
  static void ShowRaceView(ORV::CRenderDevice* device) {
    ORV::ITexture* view = RenderLib::RenderTargetManager::GetInstance()->GetTexture(1);
    EXPECT_NE(view, nullptr);
    if (!view) return;
    device->SetViewport(ORV::SViewport(0, 0, kW, kH, 0.0f, 1.0f));
    RenderLib::DrawScreenQuad(device, view, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                              ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_POINT, ORV::TEXFILTER_POINT);
  }

  // Frames of the running race (bikes standing), the last drawn and read
  // back.
  std::vector<uint32_t> Frames(ORV::CCamera* camera, int first, int count, const char* suffix) {
    ORV::CThreadManager& jobs = engine_->GetThreadManager();
    ORV::CRenderDevice* device = engine_->GetRenderDevice();
    for (int n = first; n < first + count; ++n) {
      Script(0);
      AimCamera(camera);
      float time = kStep * static_cast<float>(n), elapsed = kStep;
      game_->Update(time, elapsed);
      jobs.UpdateMT();
      Sync();
      RenderLib::RenderTargetManager::GetInstance()->RequestClear();
      jobs.RenderMT();
      game_->Render(device, time, elapsed);
    }
    ShowRaceView(device);
    return ReadFrame(kW, kH, suffix);
  }

  static constexpr const char* kSceneFiles[][2] = {
      {"EnvFile", "env"}, {"RenderPipeFile", "rpl"}, {"ScnFile0", "bin"}, {"CrowdFile", "bin"}};
  std::filesystem::path old_;
  bool started_ = false;
  ORV::CPCFileSystem files_;
  CSceneDescription scene_;
};

// Counts, over the ground points of a box (x0..x1, z0..z1, every 0.25 m),
// those whose pixel in this test's frame the test passes.
template <class Test>
int CountOver(float x0, float x1, float z0, float z1, Test test) {
  return EffectsRace::CountOver(PixelOf, x0, x1, z0, z1, test);
}

TEST_F(TrackEffectsGLTest, SmokeAndGrassComeWithTheParticleSwitchTheMarksStay) {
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
  EXPECT_TRUE(on.grassThrown) << "the verge's terrain type reads as grass";
  EXPECT_FALSE(on.sandThrown) << "the verge's terrain type reads as grass";

  // Without particles: a dark streak along the first bike's line, darker
  // than the tarmac a metre and a half beside it; the furrow's dark brown
  // along the second's, on grass that stays green a metre and a half
  // beside it; no brown on the tarmac.
  const int along = CountOver(kTrackX[0], kTrackX[0], 21.0f, 29.0f, [](int, int) { return true; });
  const auto darker = [&](float x, float z) {
    int px = 0, py = 0, bx = 0, by = 0;
    PixelOf(GVector3(x, 0.0f, z), px, py);
    PixelOf(GVector3(x - 1.5f, 0.0f, z), bx, by);
    for (int dx = -3; dx <= 3; ++dx)
      if (Brightness(off.At(px + dx, py)) < Brightness(off.At(bx, by)) - 40) return true;
    return false;
  };
  const auto brown = [&](float x, float z) {
    int px = 0, py = 0;
    PixelOf(GVector3(x, 0.0f, z), px, py);
    for (int dx = -2; dx <= 2; ++dx) {
      const uint32_t p = off.At(px + dx, py);
      if (Red(p) - Blue(p) > 10 && Red(p) >= Green(p)) return true;
    }
    return false;
  };
  const auto green = [&](float x, float z) {
    int px = 0, py = 0;
    PixelOf(GVector3(x, 0.0f, z), px, py);
    const uint32_t p = off.At(px, py);
    return Green(p) > Red(p) + 20 && Green(p) > Blue(p) + 20;
  };
  int skid = 0, furrow = 0, grass = 0, tarmacBrown = 0;
  for (float z = 21.0f; z <= 29.0f; z += 0.25f) {
    skid += darker(kTrackX[0], z);
    furrow += brown(kTrackX[1], z) && darker(kTrackX[1], z);
    grass += green(kTrackX[1] + 1.5f, z);
    tarmacBrown += brown(kTrackX[0], z);
  }
  EXPECT_GE(skid, along * 9 / 10) << "the skid mark";
  EXPECT_GE(furrow, along * 9 / 10) << "the furrow";
  EXPECT_GE(grass, along * 9 / 10) << "the grass beside the furrow";
  EXPECT_EQ(tarmacBrown, 0) << "no furrow on the tarmac";

  // With particles: the smoke lightens the ground behind the first bike,
  // the thrown grass changes it behind the second; the rest of the frame
  // is the same picture.
  const auto lighter = [&](int x, int y) { return Brightness(on.At(x, y)) - Brightness(off.At(x, y)) >= 24; };
  const auto changed = [&](int x, int y) { return Distance(on.At(x, y), off.At(x, y)) >= 24; };
  EXPECT_GE(CountOver(kTrackX[0] - 1.0f, kTrackX[0] + 1.0f, 22.0f, 31.0f, lighter), 20) << "the smoke";
  EXPECT_GE(CountOver(kTrackX[1] - 1.0f, kTrackX[1] + 1.0f, 21.0f, 31.0f, changed), 10) << "the grass";
  int differing = 0;
  for (size_t i = 0; i < on.pixels.size(); ++i) differing += Distance(on.pixels[i], off.pixels[i]) > 6;
  EXPECT_LT(differing, static_cast<int>(on.pixels.size() / 2)) << "the particles stay near the bikes";
}

// Rain on the lens: the race world takes the drop sprite "waterdrop" from
// its after-effect pictures, so drops the weather puts on the lens are
// drawn over the race's picture.
TEST_F(TrackEffectsGLTest, RainDropsOnTheLensAreDrawnWithTheWaterdropSprite) {
  StartTrackWorld();
  ASSERT_FALSE(HasFailure());
  RenderLib::CKD_MT_DropManager* drops = game_->GetDropObject();
  ASSERT_NE(drops, nullptr);
  ORV::AFX_EffectBased_WaterDrops* fx = drops->UpdateSide().GetEffect();
  ASSERT_NE(fx, nullptr);
  ASSERT_NE(fx->GetDropSprite(), nullptr) << "the world gave the effect no sprite";
  EXPECT_EQ(fx->GetDropSprite()->GetId().GetNameHash(), ORV::Hash64("waterdrop"));
  ORV::CCamera* camera = StartBikes(false, AimCamera);
  ASSERT_NE(camera, nullptr);
  const std::vector<uint32_t> dry = Frames(camera, 0, 4, "_lens_dry.png");

  // The weather's drops: a ring of large drops round the middle of the
  // lens, still (no update moves them, none is born).
  for (RenderLib::CKD_DropManager* side : {&drops->UpdateSide(), &drops->RenderSide()}) {
    side->m_oParams.m_bDoRender = true;
    side->m_oParams.m_bDoUpdate = false;
    side->m_oParams.m_bDoDropBorn = false;
    for (int i = 0; i < 24; ++i) {
      const float a = 0.2617994f * static_cast<float>(i);
      const ORV::GVector2 at(0.4f * std::cos(a), 0.4f * std::sin(a));
      side->EditDrop(i) = RenderLib::CKD_DropManager::Drop{at, at, ORV::GVector2(0.0f, 0.0f), 2.0f};
    }
    side->SetLiveCount(24);
  }
  const std::vector<uint32_t> wet = Frames(camera, 4, 4, "_lens_wet.png");
  ASSERT_EQ(dry.size(), wet.size());
  int differing = 0;
  for (size_t i = 0; i < dry.size(); ++i) differing += Distance(dry[i], wet[i]) > 8;
  EXPECT_GT(differing, 50) << "the drops change the picture";
  EXPECT_LT(differing, static_cast<int>(dry.size() / 2)) << "only where drops lie";
  EndRace();
}

}  // namespace

}  // namespace track_effects_gl_test
