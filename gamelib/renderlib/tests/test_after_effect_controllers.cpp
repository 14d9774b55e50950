// The after-effect controllers and their double-buffered parameter objects:
// what each hands its engine effect, the hand-over at synchronisation and
// the lens water-drop simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/anim/AfterFXManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/renderlib/CKD_Bloom.h"
#include "gamelib/renderlib/CKD_DepthOfField.h"
#include "gamelib/renderlib/CKD_DropManager.h"
#include "gamelib/renderlib/CKD_Fog.h"
#include "gamelib/renderlib/CKD_MotionBlur.h"

namespace RenderLib {
namespace {

using ORV::GVector3;

// Drives the bloom, depth of field, fog and motion blur controllers and the drop simulation
// without a device: Render gets null, and the tests read back what the effect objects and
// parameter copies hold. Some tests write the render side directly; others write the update side
// and pass it over with SwapIndices followed by SynchronizeMT. The holder releases its camera or
// light when it goes out of scope, so pointers taken from it must not outlive it.
struct ObjectHolder {
  explicit ObjectHolder(ORV::CObject3d* o) : p(o) {}
  ~ObjectHolder() {
    if (p) p->Release();
  }
  ORV::CObject3d* p;
};

class AfterEffectControllers : public ::testing::Test {
 protected:
  void SetUp() override {
    ORV::RegisterSceneClasses();
    ORV::RegisterAfterEffectClasses();
  }
  // A camera at eye looking along forward (y up).
  static ORV::CCamera* Camera(ObjectHolder& h, const GVector3& eye, const GVector3& forward) {
    // The cast is unchecked, so the holder must contain a camera.
    auto* camera = static_cast<ORV::CCamera*>(h.p);
    // LookAt takes a target point, hence eye + forward. A forward parallel to y would leave the
    // view's roll undefined.
    camera->LookAt(eye, eye + forward, GVector3(0.0f, 1.0f, 0.0f));
    return camera;
  }
  // A directional light shining along direction.
  static ORV::CObject3d* Light(ObjectHolder& h, const GVector3& direction) {
    // An up vector parallel to the direction gives no usable basis, so a near-vertical light takes
    // z instead: (0,-1,0) has |y| = 1, above 0.9.
    const GVector3 up = std::fabs(direction.y) > 0.9f ? GVector3(0.0f, 0.0f, 1.0f) : GVector3(0.0f, 1.0f, 0.0f);
    h.p->LookAt(GVector3(0.0f, 0.0f, 0.0f), direction, up);
    return h.p;
  }
};

// In the first three rows the gamma follows the angle between view and light: opposed gives the
// light value, aligned the no-light value, perpendicular their mean. The last two rows are
// perpendicular as well but expect the full light value, so a vertical view or light is a case of
// its own.
TEST_F(AfterEffectControllers, BloomGammaFollowsTheLightsSide) {
  CKD_Bloom::SKD_Params p;
  p.SetDefaults();
  struct Case {
    GVector3 forward, light;
    float gamma;
  } cases[] = {
      {{0, 0, 1}, {0, 0, -1}, p.m_fCLUTGammaLight},             // looking into the light
      {{0, 0, 1}, {0, 0, 1}, p.m_fCLUTGammaNoLight},            // light from behind
      {{1, 0, 0}, {0, 0, 1}, 0.5f * (p.m_fCLUTGammaLight + p.m_fCLUTGammaNoLight)},  // side on
      {{0, 1, 0}, {0, 0, 1}, p.m_fCLUTGammaLight},              // looking straight up
      {{0, 0, 1}, {0, -1, 0}, p.m_fCLUTGammaLight},             // sun at the zenith
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.gamma, CKD_Bloom::ComputeGamma(p, c.forward, c.light), 1e-5f)
        << c.forward.x << c.forward.y << c.forward.z;
}

TEST_F(AfterEffectControllers, BloomWithoutALightLeavesTheEffectAlone) {
  CKD_MT_Bloom bloom;
  ASSERT_TRUE(bloom.AttachEffect());
  ObjectHolder cam(ORV::CCamera::Create());
  ORV::CCamera* camera = Camera(cam, {0, 0, 0}, {0, 0, 1});
  // Written straight to the render side, so no swap is needed before Render.
  CKD_Bloom& side = bloom.RenderSide();
  side.m_oParams.m_bBloomEnable = true;
  side.m_oParams.m_BloomStart = 0.25f;
  // Switched off beforehand, so that the enabled state checked after the second Render must come
  // from that call.
  side.GetEffect()->SetEnabled(false);
  bloom.Render(nullptr, camera);
  EXPECT_FALSE(side.GetEffect()->GetEnabled());
  // 0.25 acts as a marker: it would show up here if the parameters had been passed on without a
  // light.
  EXPECT_NE(0.25f, side.GetEffect()->GetBloomStart());

  ObjectHolder sun(ORV::CDirectionalLight::Create());
  // The light shines along -z while the camera looks along +z, straight into it, which is why the
  // full light gamma is expected below.
  side.SetLight(Light(sun, {0, 0, -1}));
  side.m_oParams.m_bCLUTEnable = true;
  bloom.Render(nullptr, camera);
  EXPECT_TRUE(side.GetEffect()->GetEnabled());
  EXPECT_EQ(ORV::AFX_EffectBased_Bloom::MODE_BRIGHT | ORV::AFX_EffectBased_Bloom::MODE_CLUT,
            side.GetEffect()->GetBloomMode());
  EXPECT_FLOAT_EQ(0.25f, side.GetEffect()->GetBloomStart());
  EXPECT_FLOAT_EQ(side.m_oParams.m_fCLUTGammaLight, side.GetEffect()->GetCLUTGamma());
}

// Follows the filtered focus distance on the update side, from its initial 20 through a jump to a
// gradual approach.
TEST_F(AfterEffectControllers, FocusFilterJumpsWithoutHalfLifeAndGlidesWithOne) {
  CKD_MT_DepthOfField dof;
  ASSERT_TRUE(dof.AttachEffect());
  EXPECT_FLOAT_EQ(20.0f, dof.UpdateSide().m_oFilter.value);
  ObjectHolder cam(ORV::CCamera::Create());
  ORV::CCamera* camera = Camera(cam, {0, 0, 0}, {0, 0, 1});
  CKD_DepthOfField::SKD_Params p;
  p.SetDefaults();
  p.m_bActive = true;
  dof.SetParameters(p);
  dof.SetFocusPoint({0, 0, 5});
  dof.Update(camera, 1.0f);
  EXPECT_FLOAT_EQ(5.0f, dof.UpdateSide().m_oFilter.value);

  // One half-life of 1/30 s per update halves the distance each step;
  // the new half-life keeps the filtered value.
  p.m_fLowPassHalfingTime = 1.0f / 30.0f;
  dof.SetParameters(p);
  EXPECT_FLOAT_EQ(5.0f, dof.UpdateSide().m_oFilter.value);
  dof.SetFocusPoint({0, 0, 13});
  dof.Update(camera, 1.0f);
  // The focus moves from 5 to 13, a distance of 8. The first update leaves 4 of it, giving 9; the
  // second leaves 2, giving 11.
  EXPECT_NEAR(9.0f, dof.UpdateSide().m_oFilter.value, 1e-4f);
  dof.Update(camera, 1.0f);
  EXPECT_NEAR(11.0f, dof.UpdateSide().m_oFilter.value, 1e-4f);

  // The render side hands the filtered distance to the effect.
  dof.SwapIndices();
  dof.SynchronizeMT();
  dof.Render(nullptr, camera);  // no device: nothing
  // With a null device Render leaves the effect's focus alone, so the filtered 11 must not appear
  // there.
  EXPECT_NE(11.0f, dof.RenderSide().GetEffect()->GetZFocus());
}

TEST_F(AfterEffectControllers, FogColourRunsFromTheDarkSideToTheSunSide) {
  // The alphas 0x80 and 0x10 differ from the expected 0xFF, which shows that the blend forces an
  // opaque result. At t = 0.5 red is (0x10 + 0xF0) / 2 = 0x80, and green and blue come to 0x80 in
  // the same way.
  const uint32_t dark = 0x80102030u, sun = 0x10F0E0D0u;
  struct Case {
    float t;
    uint32_t colour;
  } cases[] = {{0.0f, 0xFF102030u}, {1.0f, 0xFFF0E0D0u}, {0.5f, 0xFF808080u}};
  for (const Case& c : cases) EXPECT_EQ(c.colour, CKD_Fog::BlendColour(dark, sun, c.t)) << c.t;

  CKD_MT_Fog fog;
  ASSERT_TRUE(fog.AttachEffect());
  ObjectHolder cam(ORV::CCamera::Create());
  ObjectHolder light(ORV::CDirectionalLight::Create());
  CKD_Fog& side = fog.RenderSide();
  side.m_oParams.m_bActive = true;
  side.m_oParams.m_fDensity = 0.5f;
  side.SetLight(Light(light, {0, 0, 1}));
  fog.Render(nullptr, Camera(cam, {0, 0, 0}, {0, 0, 1}));  // along the light: t = 1
  // The parameter's own alpha is overridden, as in BlendColour, so the comparison sets the top
  // byte.
  EXPECT_EQ(side.m_oParams.m_cSunSideColor | 0xFF000000u, side.GetEffect()->GetFogColour().m_dwColor);
  EXPECT_FLOAT_EQ(0.5f, side.GetEffect()->GetDensity());
  fog.Render(nullptr, Camera(cam, {0, 0, 0}, {0, 0, -1}));  // against it: t = 0
  EXPECT_EQ(side.m_oParams.m_cDarkSideColor | 0xFF000000u, side.GetEffect()->GetFogColour().m_dwColor);
}

TEST_F(AfterEffectControllers, UpdateSideWritesReachTheRenderSideAtTheNextSynchronisation) {
  CKD_MT_Fog fog;
  fog.UpdateSide().m_oParams.m_fDensity = 0.25f;
  EXPECT_NE(0.25f, fog.RenderSide().m_oParams.m_fDensity);
  fog.SwapIndices();
  EXPECT_FALSE(fog.SynchronizeMT());
  EXPECT_FLOAT_EQ(0.25f, fog.RenderSide().m_oParams.m_fDensity);
  // The update side must hold the value too, so that later changes to single fields start from the
  // current parameters.
  EXPECT_FLOAT_EQ(0.25f, fog.UpdateSide().m_oParams.m_fDensity);
}

TEST_F(AfterEffectControllers, MotionBlurResetIsRepeatedUntilARenderConsumesIt) {
  CKD_MT_MotionBlur blur;
  ASSERT_TRUE(blur.AttachEffect());
  // The swap comes first, as in the other tests; the synchronisation then works on the exchanged
  // sides.
  auto sync = [&] {
    blur.SwapIndices();
    blur.SynchronizeMT();
  };
  // The construction request is consumed by the first render.
  ObjectHolder cam(ORV::CCamera::Create());
  ORV::CCamera* camera = Camera(cam, {0, 0, 0}, {0, 0, 1});
  sync();
  sync();
  EXPECT_TRUE(blur.RenderSide().m_bResetHistory);  // no render yet: still asked
  blur.Render(nullptr, camera);                     // without a device it only counts
  sync();
  // The request is held on both sides, so the test runs render and synchronisation twice before it
  // expects both flags to be clear.
  blur.Render(nullptr, camera);
  sync();
  EXPECT_FALSE(blur.UpdateSide().m_bResetHistory);
  EXPECT_FALSE(blur.RenderSide().m_bResetHistory);

  // A request of the update thread survives frames without a render.
  blur.RequestReset();
  sync();
  sync();
  // Which side holds the request depends on the number of swaps, so either will do; what matters
  // is that it is not lost.
  EXPECT_TRUE(blur.UpdateSide().m_bResetHistory || blur.RenderSide().m_bResetHistory);
}

// ---------------------------------------------------------------- drops

class SpriteLog : public CKD_DropManager::ISpriteSink {
 public:
  // Keeps the positions in drawing order and ignores the last two arguments.
  void DrawDrop(float x, float y, float, float) override { at.push_back({x, y}); }
  std::vector<ORV::GVector2> at;
};

// Adds a drop manager with its update switched on and a camera at the origin looking along +z. The
// camera is created with the fixture, before SetUp runs, and is released after the drop manager is
// destroyed, because members go in reverse order.
class WaterDrops : public AfterEffectControllers {
 protected:
  void SetUp() override {
    AfterEffectControllers::SetUp();
    drops.m_oParams.m_bDoUpdate = true;
    camera = Camera(cam, {0, 0, 0}, {0, 0, 1});
  }
  ObjectHolder cam{ORV::CCamera::Create()};
  ORV::CCamera* camera = nullptr;
  CKD_DropManager drops;
};

TEST_F(WaterDrops, SpawningFollowsTheSwitchAndTheCap) {
  drops.Update(camera, 0.03f);
  EXPECT_EQ(0, drops.GetLiveCount());
  drops.m_oParams.m_bDoDropBorn = true;
  // A deliberately large figure: the live count must stop at kMaxDrops exactly.
  drops.m_oParams.m_fStillNewDrops = 1000.0f;
  drops.Update(camera, 0.03f);
  EXPECT_EQ(CKD_DropManager::kMaxDrops, drops.GetLiveCount());
  // Set before Reset, which is expected to empty the pool with this flag on.
  drops.m_oParams.m_bKillAllOnReset = true;
  drops.Reset({0, 0, 0});
  EXPECT_EQ(0, drops.GetLiveCount());
}

// The two managers are updated in turn from equal seeds, so a random state shared between them
// would make their drops differ.
TEST_F(WaterDrops, ASeededRunRepeats) {
  CKD_DropManager other;
  for (CKD_DropManager* d : {&drops, &other}) {
    d->m_oParams.m_bDoUpdate = true;
    d->m_oParams.m_bDoDropBorn = true;
    d->m_iSeed = 1234;
  }
  for (int frame = 0; frame < 20; ++frame) {
    // The camera advances 0.5 per frame, from 0 to 9.5, so the runs are compared under motion.
    camera->SetTranslation(GVector3(0.0f, 0.0f, 0.5f * static_cast<float>(frame)));
    drops.Update(camera, 0.03f);
    other.Update(camera, 0.03f);
  }
  // Two empty pools would also compare equal, so the run must have produced drops.
  ASSERT_GT(drops.GetLiveCount(), 0);
  EXPECT_EQ(drops.GetLiveCount(), other.GetLiveCount());
  for (int i = 0; i < CKD_DropManager::kMaxDrops; ++i) {
    // The comparison is exact, without a tolerance, and covers all slots, live or not.
    EXPECT_EQ(drops.GetDrop(i).size, other.GetDrop(i).size);
    EXPECT_EQ(drops.GetDrop(i).position.x, other.GetDrop(i).position.x);
  }
}

TEST_F(WaterDrops, SlowDropsStickFastOnesLeaveTheScreen) {
  // Gravity and noise are off, so the starting velocity alone decides where a drop goes.
  drops.m_oParams.m_fGravity = 0.0f;
  drops.m_oParams.m_fNoise = 0.0f;
  struct Case {
    ORV::GVector2 position, velocity;
    bool alive;
    ORV::GVector2 after;
  } cases[] = {
      {{0.5f, 0.5f}, {0.001f, 0.0f}, true, {0.5f, 0.5f}},   // below the sticking speed
      {{0.5f, 0.5f}, {0.1f, 0.0f}, true, {0.6f, 0.5f}},     // moves
      {{0.9f, 0.0f}, {0.1f, 0.0f}, false, {1.0f, 0.0f}},    // reaches |x| = 1 exactly
  };
  for (const Case& c : cases) {
    CKD_DropManager d;
    d.m_oParams = drops.m_oParams;
    // The values are the position, the last position, the velocity and the size.
    d.EditDrop(0) = {c.position, c.position, c.velocity, 1.0f};
    d.SetLiveCount(1);
    // The drop moves by its full velocity although the time passed is 0, so in this case the step
    // is per update and not scaled by time.
    d.Update(camera, 0.0f);
    // A negative size marks a dead drop; its slot still holds the final position, which is checked
    // next.
    EXPECT_EQ(c.alive, d.GetDrop(0).size >= 0.0f) << c.position.x;
    EXPECT_NEAR(c.after.x, d.GetDrop(0).position.x, 1e-5f);
    // 0.1 becomes 0.095, yet the second case moves from 0.5 to 0.6, so the position is advanced
    // before friction is applied.
    EXPECT_NEAR(c.velocity.x * 0.95f, d.GetDrop(0).velocity.x, 1e-5f);  // friction either way
  }
}

TEST_F(WaterDrops, FastDropsDrawTrailsAndTheSpriteCountIsCapped) {
  drops.EditDrop(0) = {{0.0f, 0.0f}, {0.25f, 0.25f}, {0.1f, 0.0f}, 1.0f};
  SpriteLog log;
  // |v|^2 = 0.01 over a step of 0.0025 gives k = 2: one trail sprite, then
  // the last position.
  drops.m_oParams.m_fMaxSquaredStep = 0.0025f;
  EXPECT_EQ(2, drops.DrawDrops(log));
  // Screen x from -1 to 1 maps to 0 to 1 as 0.5 + x / 2. The trail sprite lies half a velocity
  // behind the drop, at -0.05, giving 0.475; the last position 0.25 gives 0.625.
  EXPECT_NEAR(0.475f, log.at[0].x, 1e-5f);
  EXPECT_NEAR(0.625f, log.at[1].x, 1e-5f);

  drops.m_oParams.m_fMaxSquaredStep = 1e-12f;  // an absurd trail
  // Here |v|^2 is 0.5, and the square root of 0.5 / 1e-12 is about 707,000 sprites for a single
  // drop, so the cap has to end the drawing.
  for (int i = 0; i < CKD_DropManager::kMaxDrops; ++i) drops.EditDrop(i) = {{0, 0}, {0, 0}, {0.5f, 0.5f}, 1.0f};
  SpriteLog many;
  EXPECT_EQ(CKD_DropManager::kMaxSprites, drops.DrawDrops(many));
}

TEST_F(WaterDrops, DefaultsAreOpaqueAndTheGaussianIsCentred) {
  EXPECT_FLOAT_EQ(1.0f, drops.m_oParams.m_fAlpha);
  int32_t seed = 7;
  double sum = 0.0;
  for (int i = 0; i < 4000; ++i) sum += CKD_DropManager::GaussianRandom(seed);
  // For a unit deviation the mean of 4000 samples strays by about 1 / sqrt(4000) = 0.016, so 0.1
  // leaves a wide margin.
  EXPECT_NEAR(0.0, sum / 4000.0, 0.1);
}

}  // namespace
}  // namespace RenderLib
