// After effects on the headless OpenGL device (64 x 64), pixels read back:
// each effect runs over a small picture (with a depth picture where it
// reads depth) and changes it the way it should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AfterFxTestSupport.h"
#include "engine/anim/AFX_EffectBased_Bloom.h"
#include "engine/anim/AFX_EffectBased_DOF.h"
#include "engine/anim/AFX_EffectBased_DepthInverter.h"
#include "engine/anim/AFX_EffectBased_Flare.h"
#include "engine/anim/AFX_EffectBased_Fog.h"
#include "engine/anim/AFX_EffectBased_MotionBlur.h"
#include "engine/anim/AFX_EffectBased_WaterDrops.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/EffectWrapper.h"
#include "engine/render/tests/HeadlessGLTest.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/Camera.h"
#include "engine/scene/FrustumParams.h"

namespace ORV {
namespace {

constexpr unsigned kAfxSide = 64;
constexpr float kAfxNear = 1.0f, kAfxFar = 100.0f;

unsigned AfxRed(uint32_t v) { return (v >> 16) & 0xFF; }
unsigned AfxGreen(uint32_t v) { return (v >> 8) & 0xFF; }
unsigned AfxBlue(uint32_t v) { return v & 0xFF; }
unsigned AfxAlpha(uint32_t v) { return v >> 24; }
uint32_t AfxArgb(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }

// The largest difference of one channel between two pixels.
unsigned AfxWorstStep(uint32_t a, uint32_t b) {
  unsigned worst = 0;
  for (unsigned shift : {0u, 8u, 16u, 24u}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    worst = std::max(worst, static_cast<unsigned>(std::abs(d)));
  }
  return worst;
}

// A thick, low fog of the given colour, seen from the camera.
void SetUpFog(AFX_EffectBased_Fog* fog, CCamera& camera, const GColor& colour) {
  fog->SetCamera(camera);
  fog->SetDensity(0.02f);
  fog->SetHeightFalloff(0.05f);
  fog->SetStrength(1.0f);
  fog->SetFogColour(colour);
}

class AfterFxGLTest : public HeadlessGLTest {
 protected:
  void SetUp() override {
    ResourceCacheTestAccess::Fresh();
    for (const char* stem : kAfterFxStems) {
      std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + stem + ".FXOBJ");
      ASSERT_FALSE(bytes.empty()) << stem;
      folder_.Write(std::string("Media/Shaders/") + stem + ".FXOBJ", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    std::string reason;
    if (!OpenDevice(kAfxSide, kAfxSide, &reason, true)) GTEST_SKIP() << "no headless OpenGL: " << reason;
    CDX9ResourceCache::GetExistingInstance()->SetEffectWorkingDirectory(TString<char>("Media/Shaders/"));
    RegisterAfterEffectClasses();
    GMatrix projection;
    projection.BuildPerspectiveLH(-1.0f, 1.0f, -1.0f, 1.0f, kAfxNear, kAfxFar);
    device_->SetTransform(TRANSFORM_PROJECTION, projection);
    device_->SetTransform(TRANSFORM_VIEW, GMatrix(IdentityFlag));
    device_->SetTransform(TRANSFORM_WORLD, GMatrix(IdentityFlag));
  }
  void TearDown() override {
    for (Object* o : owned_) o->Release();
    CloseDevice();
    ResourceCacheTestAccess::Fresh();
  }

  template <class T>
  T* Make(uint32_t id) {
    AfterFXBase* fx = AfterFXManager::Create(id);
    EXPECT_NE(nullptr, fx);
    if (!fx) return nullptr;
    owned_.push_back(fx);
    EXPECT_NE(nullptr, fx->GetEffect()) << std::hex << id << ": its effect file compiles";
    return dynamic_cast<T*>(fx);
  }
  // A picture of the given size whose pixels the function gives.
  ITexture2d* Picture(const std::function<uint32_t(unsigned, unsigned)>& pixel, unsigned side = kAfxSide) {
    ITexture2d* t = AfterFXCreateTarget(side, side, TEXFMT_A8R8G8B8);
    EXPECT_NE(nullptr, t);
    if (!t) return nullptr;
    owned_.push_back(t);
    SLockedRect r{};
    EXPECT_EQ(TEXRESULT_SUCCESS, t->LockSurface(&r, TEXLOCK_READWRITE, 0, 0));
    for (unsigned y = 0; y < side; ++y)
      for (unsigned x = 0; x < side; ++x) {
        const uint32_t v = pixel(x, y);
        std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &v, 4);
      }
    t->UnlockSurface(0, 0);
    return t;
  }
  // The device depth (in red) of a view-space depth under the projection.
  static uint32_t Depth(float z) {
    const float d = kAfxFar / (kAfxFar - kAfxNear) - kAfxNear * kAfxFar / ((kAfxFar - kAfxNear) * z);
    return AfxArgb(255, static_cast<unsigned>(std::lround(d * 255.0f)), 0, 0);
  }
  // A picture bound as render target 0 for the effect to draw into.
  ITexture2d* Output(uint32_t fill) {
    ITexture2d* t = Picture([fill](unsigned, unsigned) { return fill; });
    ITexture* targets[1] = {t};
    RenderDeviceTestAccess::SetTargets(*device_, targets, 1, nullptr);
    return t;
  }
  static uint32_t At(ITexture* t, unsigned x, unsigned y) {
    SLockedRect r{};
    if (t->LockSurface(&r, TEXLOCK_READONLY, 0, 0) != TEXRESULT_SUCCESS) return 0xDEADBEEFu;
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, 4);
    t->UnlockSurface(0, 0);
    return v;
  }
  void Render(AfterFXBase& fx) {
    device_->BeginScene("afx");
    fx.Render(device_, nullptr, 0);
    device_->EndScene();
  }
  CCamera* Camera(const GMatrix& world) {
    auto* camera = static_cast<CCamera*>(CCamera::Create());
    owned_.push_back(camera);
    camera->SetFrustumParams(SFrustumParams(kAfxNear, -kAfxNear, kAfxNear, -kAfxNear, kAfxNear, kAfxFar));
    camera->SetLocalMatrix(world);
    return camera;
  }
  // The motion blur's next frame seen from the camera moved by `by` from
  // where it stood: the blur's last frame stays the one it was told before.
  void MoveCamera(AFX_EffectBased_MotionBlur& blur, CCamera& camera, const GVector3& by) {
    GMatrix moved(IdentityFlag);
    moved.SetTranslation(by);
    camera.SetLocalMatrix(moved);
    blur.SetCamera(camera, true);
  }

  // The glow tests' scene: bright spots near and far on a dark ground,
  // some of it brightened past the bloom's start only by the fog; near in
  // the upper half, far in the lower; a fog and a bright-pass bloom set up
  // for it.
  struct GlowScene {
    ITexture2d* spots;
    ITexture2d* depth;
  };
  GlowScene SetUpGlowScene(AFX_EffectBased_Fog* fog, AFX_EffectBased_Bloom* bloom) {
    CCamera* camera = Camera(GMatrix(IdentityFlag));
    device_->SetTransform(TRANSFORM_PROJECTION, camera->GetProjMatrix());
    SetUpFog(fog, *camera, GColor(230, 220, 250, 255));
    GlowScene scene;
    scene.spots = Picture([](unsigned x, unsigned y) {
      return (x / 8 + y / 8) % 3 == 0 ? 0xFFF0F0F0u : AfxArgb(255, 60 + 2 * x, 40, 20 + 2 * y);
    });
    scene.depth = Picture([](unsigned, unsigned y) { return Depth(y < kAfxSide / 2 ? 8.0f : 80.0f); });
    fog->SetInputTexture(scene.spots);
    fog->SetInputDepthTexture(scene.depth);
    bloom->SetBloomMode(AFX_EffectBased_Bloom::MODE_BRIGHT);
    bloom->SetBloomStart(0.75f);
    return scene;
  }
  // The host effect drawing the picture with the bloom's glow added in its
  // own pass, into a fresh output; nullptr when the bloom cannot make the
  // glow alone.
  template <class Host>
  ITexture2d* DrawWithGlow(Host* host, AFX_EffectBased_Bloom* bloom, const GlowScene& scene,
                           const AFX_EffectBased_Fog* fog, const AFX_EffectBased_DOF* dof = nullptr) {
    ITexture2d* onePass = Output(0xFF808080u);
    device_->BeginScene("afx");
    const bool made = bloom->RenderGlow(device_, scene.spots, scene.depth, fog, dof);
    if (made) {
      host->SetGlow(bloom->GetGlowTarget(), bloom->GetBlurStrength());
      host->Render(device_, nullptr, 0);
    }
    device_->EndScene();
    host->SetGlow(nullptr, 0.0f);
    return made ? onePass : nullptr;
  }
  // How far the one-pass picture parts from the passes' (the worst step)
  // and how many of its pixels glow above the picture without the glow.
  struct GlowComparison {
    unsigned worst = 0, glowing = 0;
  };
  static GlowComparison CompareGlow(ITexture* passes, ITexture* onePass, ITexture* unglowed) {
    GlowComparison c;
    for (unsigned y = 0; y < kAfxSide; ++y)
      for (unsigned x = 0; x < kAfxSide; ++x) {
        const uint32_t b = At(onePass, x, y);
        c.worst = std::max(c.worst, AfxWorstStep(At(passes, x, y), b));
        c.glowing += AfxGreen(b) > AfxGreen(At(unglowed, x, y)) + 10;
      }
    return c;
  }

  ScratchDataFolder folder_;
  std::vector<Object*> owned_;
};

TEST_F(AfterFxGLTest, BloomBrightensAroundABrightSpot) {
  auto* bloom = Make<AFX_EffectBased_Bloom>(ClassId::AFX_EffectBased_Bloom);
  ASSERT_NE(nullptr, bloom);
  bloom->SetInputTexture(Picture([](unsigned x, unsigned y) {
    return x >= 28 && x < 36 && y >= 28 && y < 36 ? 0xFFFFFFFFu : 0xFF000000u;
  }));
  ITexture2d* out = Output(0xFF000000u);
  Render(*bloom);
  EXPECT_EQ(0xFFFFFFFFu, At(out, 31, 31));
  // A soft glow: white lies half past the default start, so a quarter of
  // it (the square) times the strength, spread over the blur's taps.
  const unsigned near = AfxRed(At(out, 40, 32)), far = AfxRed(At(out, 2, 2));
  EXPECT_GT(near, 8u) << "the glow reaches past the spot";
  EXPECT_LT(near, 60u) << "a halo, not a whitening";
  EXPECT_GT(near, far + 8) << "and fades with distance";
  EXPECT_EQ(AfxRed(At(out, 40, 32)), AfxBlue(At(out, 40, 32))) << "a white glow";
}

TEST_F(AfterFxGLTest, BloomLookUpAloneDesaturates) {
  auto* bloom = Make<AFX_EffectBased_Bloom>(ClassId::AFX_EffectBased_Bloom);
  ASSERT_NE(nullptr, bloom);
  bloom->SetBloomMode(AFX_EffectBased_Bloom::MODE_CLUT);
  bloom->SetCLUTDesat(1.0f);
  bloom->SetInputTexture(Picture([](unsigned, unsigned) { return 0xFFFF0000u; }));
  ITexture2d* out = Output(0xFF000000u);
  Render(*bloom);
  const uint32_t v = At(out, 10, 50);
  EXPECT_NEAR(76.0, AfxRed(v), 2.0);
  EXPECT_NEAR(AfxRed(v), AfxGreen(v), 1.0);
  EXPECT_NEAR(AfxRed(v), AfxBlue(v), 1.0);
}

TEST_F(AfterFxGLTest, FogTintsFarPixels) {
  auto* fog = Make<AFX_EffectBased_Fog>(ClassId::AFX_EffectBased_Fog);
  ASSERT_NE(nullptr, fog);
  fog->SetCamera(*Camera(GMatrix(IdentityFlag)));
  fog->SetDensity(0.05f);
  fog->SetHeightFalloff(0.0f);
  fog->SetStrength(1.0f);
  fog->SetFogColour(GColor(0, 0, 255, 255));
  fog->SetInputTexture(Picture([](unsigned, unsigned) { return 0xFF000000u; }));
  fog->SetInputDepthTexture(Picture([](unsigned x, unsigned) { return Depth(x < kAfxSide / 2 ? 2.0f : 90.0f); }));
  ITexture2d* out = Output(0xFF808080u);
  Render(*fog);
  const uint32_t near = At(out, 8, 32), far = At(out, 56, 32);
  EXPECT_LT(AfxBlue(near), 60u);
  EXPECT_GT(AfxBlue(far), 200u);
  EXPECT_EQ(0u, AfxRed(far));
  EXPECT_EQ(0u, AfxRed(near));
}

TEST_F(AfterFxGLTest, DepthInverterWritesInvertedDepthIntoAlphaOnly) {
  auto* inverter = Make<AFX_EffectBased_DepthInverter>(ClassId::AFX_EffectBased_DepthInverter);
  ASSERT_NE(nullptr, inverter);
  inverter->SetCamera(*Camera(GMatrix(IdentityFlag)));
  inverter->SetInputDepthTexture(Picture([](unsigned x, unsigned) { return Depth(x < kAfxSide / 2 ? 2.0f : 50.0f); }));
  ITexture2d* out = Output(AfxArgb(255, 10, 20, 30));
  Render(*inverter);
  const uint32_t near = At(out, 8, 32), far = At(out, 56, 32);
  EXPECT_NEAR(250.0, AfxAlpha(near), 4.0);
  EXPECT_NEAR(128.0, AfxAlpha(far), 15.0);
  for (uint32_t v : {near, far}) EXPECT_EQ(AfxArgb(0, 10, 20, 30), v & 0x00FFFFFFu);
}

TEST_F(AfterFxGLTest, DepthOfFieldBlursOutOfFocusOnly) {
  auto* dof = Make<AFX_EffectBased_DOF>(ClassId::AFX_EffectBased_DOF);
  ASSERT_NE(nullptr, dof);
  ITexture2d* stripes = Picture([](unsigned x, unsigned) { return (x / 2) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
  // At the focus, 2 m behind it (a blur under half a pixel) and far off.
  dof->SetTextures(stripes, Picture([](unsigned x, unsigned) {
    return Depth(x < kAfxSide / 4 ? 5.0f : x < kAfxSide / 2 ? 7.0f : 90.0f);
  }));
  dof->SetZFocus(5.0f);
  dof->SetMaxRange(70.0f);
  ITexture2d* out = Output(0xFF808080u);
  Render(*dof);
  for (unsigned x = 0; x < kAfxSide / 2; ++x) EXPECT_EQ(At(stripes, x, 32), At(out, x, 32)) << x << ": in focus";
  unsigned mixed = 0;
  for (unsigned x = 44; x < 60; ++x) mixed += AfxRed(At(out, x, 32)) > 40 && AfxRed(At(out, x, 32)) < 215;
  EXPECT_GT(mixed, 8u) << "out of focus the stripes blur";
}

TEST_F(AfterFxGLTest, MotionBlurSmearsOnlyWhenTheCameraMoves) {
  auto* blur = Make<AFX_EffectBased_MotionBlur>(ClassId::AFX_EffectBased_MotionBlur);
  ASSERT_NE(nullptr, blur);
  CCamera* camera = Camera(GMatrix(IdentityFlag));
  device_->SetTransform(TRANSFORM_PROJECTION, camera->GetProjMatrix());
  ITexture2d* stripes = Picture([](unsigned x, unsigned) { return (x / 4) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
  blur->SetInputTexture(stripes);
  // Far enough for the full blur (it fades in from 15 to 60 m).
  blur->SetInputDepthTexture(Picture([](unsigned, unsigned) { return Depth(80.0f); }));
  blur->SetSmoothing(false, 0.0f);
  blur->SetBlurStrength(0.1f);
  blur->SetCamera(*camera, false);
  blur->SetCamera(*camera, false);
  ITexture2d* still = Output(0xFF808080u);
  Render(*blur);
  for (unsigned x = 0; x < kAfxSide; ++x) ASSERT_EQ(At(stripes, x, 20), At(still, x, 20)) << x;

  MoveCamera(*blur, *camera, GVector3(8.0f, 0.0f, 0.0f));
  ITexture2d* moving = Output(0xFF808080u);
  Render(*blur);
  unsigned smeared = 0;
  for (unsigned x = 8; x < 56; ++x) smeared += AfxRed(At(moving, x, 20)) > 20 && AfxRed(At(moving, x, 20)) < 235;
  EXPECT_GT(smeared, 12u);

  // What rides close to the camera keeps its shape under the same motion.
  blur->SetInputDepthTexture(Picture([](unsigned, unsigned) { return Depth(5.0f); }));
  ITexture2d* near = Output(0xFF808080u);
  Render(*blur);
  for (unsigned x = 0; x < kAfxSide; ++x) ASSERT_EQ(At(stripes, x, 20), At(near, x, 20)) << x << ": near";

  // A red band at 25 m across green stripes at 80 m: each blurs only with
  // samples of its own depth, so no red runs into the stripes and no green
  // into the band, while the stripes still smear.
  auto band = [](unsigned x) { return x >= 24 && x < 40; };
  blur->SetInputTexture(Picture([&](unsigned x, unsigned) {
    return band(x) ? 0xFFFF0000u : (x / 4) % 2 ? 0xFF00FF00u : 0xFF000000u;
  }));
  blur->SetInputDepthTexture(Picture([&](unsigned x, unsigned) { return Depth(band(x) ? 25.0f : 80.0f); }));
  ITexture2d* layered = Output(0xFF808080u);
  Render(*blur);
  unsigned greens = 0;
  for (unsigned x = 0; x < kAfxSide; ++x) {
    const uint32_t v = At(layered, x, 20);
    if (band(x)) {
      EXPECT_EQ(0xFFFF0000u, v) << x << ": the band";
    } else {
      EXPECT_EQ(0u, AfxRed(v)) << x << ": the stripes";
      greens += AfxGreen(v) > 20 && AfxGreen(v) < 235;
    }
  }
  EXPECT_GT(greens, 12u);
}

// A pixel averages the samples whose view depth lies within a fifth of its
// own (at least a metre) and no others: green stripes at about 30 m beside
// a red band a little nearer or farther run into each other only as far as
// each side's tolerance reaches the other's depth, so a band 5.7 m nearer
// takes no green while the stripes, with their larger tolerance, take its
// red. The depths are the picture's 8-bit steps, read back as view depths.
TEST_F(AfterFxGLTest, MotionBlurAveragesOnlySamplesWithinItsDepthTolerance) {
  auto* blur = Make<AFX_EffectBased_MotionBlur>(ClassId::AFX_EffectBased_MotionBlur);
  ASSERT_NE(nullptr, blur);
  CCamera* camera = Camera(GMatrix(IdentityFlag));
  device_->SetTransform(TRANSFORM_PROJECTION, camera->GetProjMatrix());
  blur->SetSmoothing(false, 0.0f);
  blur->SetBlurStrength(0.2f);
  auto band = [](unsigned x) { return x >= 24 && x < 40; };
  blur->SetInputTexture(Picture([&](unsigned x, unsigned) {
    return band(x) ? 0xFFFF0000u : (x / 4) % 2 ? 0xFF00FF00u : 0xFF000000u;
  }));
  const uint32_t stripesDepth = AfxArgb(255, 249, 0, 0);  // 30.04 m: takes 24.0 to 36.0 m
  const struct {
    unsigned bandStep;  // the band's depth in red
    bool redInStripes, greenInBand;
  } cases[] = {
      {250, true, true},    // 34.0 m, takes 27.2 to 40.8 m
      {247, true, false},   // 24.4 m, takes 19.5 to 29.2 m
      {251, false, false},  // 39.2 m
      {245, false, false},  // 20.5 m
  };
  for (const auto& c : cases) {
    blur->SetInputDepthTexture(Picture([&](unsigned x, unsigned) {
      return band(x) ? AfxArgb(255, c.bandStep, 0, 0) : stripesDepth;
    }));
    camera->SetLocalMatrix(GMatrix(IdentityFlag));
    blur->SetCamera(*camera, false);
    MoveCamera(*blur, *camera, GVector3(8.0f, 0.0f, 0.0f));
    ITexture2d* out = Output(0xFF808080u);
    Render(*blur);
    unsigned redInStripes = 0, greenInBand = 0, smearedStripes = 0;
    for (unsigned x = 0; x < kAfxSide; ++x) {
      const uint32_t v = At(out, x, 20);
      if (band(x)) {
        greenInBand += AfxGreen(v) > 0;
      } else {
        redInStripes += AfxRed(v) > 0;
        smearedStripes += AfxGreen(v) > 20 && AfxGreen(v) < 235;
      }
    }
    EXPECT_EQ(c.redInStripes, redInStripes > 0) << c.bandStep << ": " << redInStripes;
    EXPECT_EQ(c.greenInBand, greenInBand > 0) << c.bandStep << ": " << greenInBand;
    EXPECT_GT(smearedStripes, 12u) << c.bandStep << ": the stripes smear";
  }
}

// A smear reaches every pixel it crosses, short or long: a thin bright
// line far off drawn out by the camera's motion leaves one run of lit
// pixels, as long as the motion, without gaps.
TEST_F(AfterFxGLTest, MotionBlurSmearLeavesNoGaps) {
  auto* blur = Make<AFX_EffectBased_MotionBlur>(ClassId::AFX_EffectBased_MotionBlur);
  ASSERT_NE(nullptr, blur);
  CCamera* camera = Camera(GMatrix(IdentityFlag));
  device_->SetTransform(TRANSFORM_PROJECTION, camera->GetProjMatrix());
  blur->SetInputTexture(Picture([](unsigned x, unsigned) { return x == 20 ? 0xFFFFFFFFu : 0xFF000000u; }));
  blur->SetInputDepthTexture(Picture([](unsigned, unsigned) { return Depth(80.0f); }));
  blur->SetSmoothing(false, 0.0f);
  // About 1.6, 3.2 and 6.4 pixels of motion (the last a tenth of the
  // picture, the longest smear).
  for (float strength : {0.05f, 0.1f, 0.2f}) {
    blur->SetBlurStrength(strength);
    camera->SetLocalMatrix(GMatrix(IdentityFlag));
    blur->SetCamera(*camera, false);
    MoveCamera(*blur, *camera, GVector3(8.0f, 0.0f, 0.0f));
    ITexture2d* out = Output(0xFF808080u);
    Render(*blur);
    unsigned first = kAfxSide, last = 0, lit = 0;
    for (unsigned x = 0; x < kAfxSide; ++x) {
      if (AfxRed(At(out, x, 30)) == 0) continue;
      ++lit;
      first = std::min(first, x);
      last = std::max(last, x);
    }
    // The camera's 8 m at 80 m moves the line 3.2 pixels; the smear is
    // that times ten times the strength.
    const unsigned expected = static_cast<unsigned>(std::lround(3.2f * 10.0f * strength));
    EXPECT_EQ(last - first + 1, lit) << strength << ": one run";
    EXPECT_GE(lit, expected) << strength << ": as long as the motion";
    EXPECT_LE(lit, expected + 2) << strength;
  }
}

// A short smear takes fewer samples, about one per picture pixel it
// crosses, and draws what all sixteen draw within four steps on a picture
// that changes by up to 32 steps from one pixel to the next, as a textured
// track does: the samples weigh the pixels they cross a little
// differently, by up to a sixteenth of a 32-step edge for each.
TEST_F(AfterFxGLTest, MotionBlurShortSmearMatchesAllSixteenSamples) {
  auto* blur = Make<AFX_EffectBased_MotionBlur>(ClassId::AFX_EffectBased_MotionBlur);
  ASSERT_NE(nullptr, blur);
  EffectWrapper* fx = blur->GetEffect();
  const HwHandle spacing = fx->GetParamIndexByName("BlurSampleSpacing");
  ASSERT_NE(0u, spacing);
  CCamera* camera = Camera(GMatrix(IdentityFlag));
  device_->SetTransform(TRANSFORM_PROJECTION, camera->GetProjMatrix());
  blur->SetInputTexture(Picture([](unsigned x, unsigned y) {
    return AfxArgb(255, 60 + 2 * x + ((x / 3) % 2) * 30, 40 + 2 * y + ((y / 2) % 2) * 30,
                   200 - 2 * x + (((x + y) / 2) % 2) * 25);
  }));
  blur->SetInputDepthTexture(Picture([](unsigned, unsigned) { return Depth(80.0f); }));
  blur->SetSmoothing(false, 0.0f);
  // About 1.6 to 6.4 pixels across and down (the camera's 8 m at 80 m
  // moves the picture 3.2 pixels, times ten times the strength).
  for (float strength : {0.05f, 0.1f, 0.15f, 0.2f}) {
    blur->SetBlurStrength(strength);
    camera->SetLocalMatrix(GMatrix(IdentityFlag));
    blur->SetCamera(*camera, false);
    MoveCamera(*blur, *camera, GVector3(8.0f, 5.0f, 0.0f));
    fx->SetFloatParam(spacing, 0.0f);
    ITexture2d* all = Output(0xFF808080u);
    Render(*blur);
    fx->SetFloatParam(spacing, 1.0f);
    ITexture2d* fewer = Output(0xFF808080u);
    Render(*blur);
    unsigned worst = 0, smeared = 0;
    for (unsigned y = 0; y < kAfxSide; y += 3)
      for (unsigned x = 0; x < kAfxSide; ++x) {
        worst = std::max(worst, AfxWorstStep(At(all, x, y), At(fewer, x, y)));
        smeared += AfxGreen(At(all, x, y)) != 40 + 2 * y + ((y / 2) % 2) * 30;
      }
    EXPECT_LE(worst, 4u) << strength;
    EXPECT_GT(smeared, 300u) << strength << ": the picture is smeared";
  }
}

// The blur given the fog draws what the fog pass and then the blur draw:
// the same pixels where the camera stands still, within rounding where it
// moves (the samples along a blur share the pixel's own fog amount).
TEST_F(AfterFxGLTest, MotionBlurWithTheFogMatchesFogThenBlur) {
  auto* fog = Make<AFX_EffectBased_Fog>(ClassId::AFX_EffectBased_Fog);
  auto* blur = Make<AFX_EffectBased_MotionBlur>(ClassId::AFX_EffectBased_MotionBlur);
  ASSERT_NE(nullptr, fog);
  ASSERT_NE(nullptr, blur);
  ASSERT_TRUE(blur->CanApplyFog());
  CCamera* camera = Camera(GMatrix(IdentityFlag));
  device_->SetTransform(TRANSFORM_PROJECTION, camera->GetProjMatrix());
  SetUpFog(fog, *camera, GColor(40, 90, 230, 255));
  ITexture2d* stripes =
      Picture([](unsigned x, unsigned y) { return (x / 4) % 2 ? AfxArgb(255, 250, 240, 10 + 3 * y) : 0xFF000000u; });
  // Near pixels (no blur, little fog) beside far ones (full blur).
  ITexture2d* depth = Picture([](unsigned, unsigned y) { return Depth(y < kAfxSide / 2 ? 8.0f : 80.0f); });
  fog->SetInputTexture(stripes);
  fog->SetInputDepthTexture(depth);
  blur->SetInputDepthTexture(depth);
  blur->SetSmoothing(false, 0.0f);
  blur->SetBlurStrength(0.1f);
  blur->SetCamera(*camera, false);
  blur->SetCamera(*camera, false);
  const auto compare = [&](const char* what, unsigned tolerance) {
    ITexture2d* fogged = Output(0xFF808080u);
    Render(*fog);
    blur->SetFog(nullptr);
    blur->SetInputTexture(fogged);
    ITexture2d* twoPasses = Output(0xFF808080u);
    Render(*blur);
    blur->SetFog(fog);
    blur->SetInputTexture(stripes);
    ITexture2d* onePass = Output(0xFF808080u);
    Render(*blur);
    blur->SetFog(nullptr);
    unsigned worst = 0, fogSeen = 0;
    for (unsigned y = 0; y < kAfxSide; y += 3)
      for (unsigned x = 0; x < kAfxSide; ++x) {
        const uint32_t a = At(twoPasses, x, y), b = At(onePass, x, y);
        worst = std::max(worst, AfxWorstStep(a, b));
        fogSeen += AfxBlue(b) > AfxBlue(At(stripes, x, y)) + 20;
      }
    EXPECT_LE(worst, tolerance) << what;
    EXPECT_GT(fogSeen, 100u) << what << ": the far pixels are fogged";
  };
  compare("still", 1);
  MoveCamera(*blur, *camera, GVector3(8.0f, 0.0f, 0.0f));
  compare("moving", 2);
}

// The blur adding a bloom's glow (made from the picture the blur reads,
// fogged as the blur fogs it) draws what the fog, the blur and the bloom's
// passes draw one after the other, within rounding, where the camera stands
// still and the blur leaves the picture as it is.
TEST_F(AfterFxGLTest, MotionBlurAddingTheGlowMatchesBlurThenBloom) {
  auto* fog = Make<AFX_EffectBased_Fog>(ClassId::AFX_EffectBased_Fog);
  auto* blur = Make<AFX_EffectBased_MotionBlur>(ClassId::AFX_EffectBased_MotionBlur);
  auto* bloom = Make<AFX_EffectBased_Bloom>(ClassId::AFX_EffectBased_Bloom);
  ASSERT_NE(nullptr, fog);
  ASSERT_NE(nullptr, blur);
  ASSERT_NE(nullptr, bloom);
  ASSERT_TRUE(blur->CanApplyGlow());
  ASSERT_TRUE(bloom->CanFoldGlow());
  const auto [spots, depth] = SetUpGlowScene(fog, bloom);
  CCamera* camera = Camera(GMatrix(IdentityFlag));
  blur->SetInputDepthTexture(depth);
  blur->SetSmoothing(false, 0.0f);
  blur->SetBlurStrength(0.1f);
  blur->SetCamera(*camera, false);
  blur->SetCamera(*camera, false);
  for (const bool fogged : {false, true}) {
    ITexture2d* source = spots;
    if (fogged) {
      source = Output(0xFF808080u);
      Render(*fog);
    }
    blur->SetInputTexture(source);
    ITexture2d* blurred = Output(0xFF808080u);
    Render(*blur);
    bloom->SetInputTexture(blurred);
    ITexture2d* passes = Output(0xFF808080u);
    Render(*bloom);

    blur->SetInputTexture(spots);
    blur->SetFog(fogged ? fog : nullptr);
    ITexture2d* onePass = DrawWithGlow(blur, bloom, {spots, depth}, fogged ? fog : nullptr);
    ASSERT_NE(nullptr, onePass);
    blur->SetFog(nullptr);
    const GlowComparison seen = CompareGlow(passes, onePass, blurred);
    const char* what = fogged ? "fogged" : "clear";
    // Fogged, the folded fog and the fog's own pass may part by a step (as
    // for the blur alone), which the bright pass's steep curve raises.
    EXPECT_LE(seen.worst, fogged ? 3u : 1u) << what;
    EXPECT_GT(seen.glowing, 200u) << what << ": the glow shows";
  }
  // Another mode's final pass is more than an addition.
  bloom->SetBloomMode(AFX_EffectBased_Bloom::MODE_BRIGHT | AFX_EffectBased_Bloom::MODE_CLUT);
  EXPECT_FALSE(bloom->RenderGlow(device_, spots, depth, nullptr));
}

// Over the scene's depth buffer the blur draws two quads, the blur where
// the scene lies beyond its fade-in (15 m) and the pixel as it is nearer:
// the same picture as the one full pass, alone, fogged, with the glow and
// both, on bands of rows just either side of 15 m, far and at the far
// plane. A depth buffer saying all is near leaves the whole picture
// unblurred (the buffer is what splits the pass); one of another size than
// the target is passed over. Told the background is plain, the far plane's
// pixels are drawn as the near ones are: the same picture where they hold
// one colour, and (the proof that the blurring quad passes them over)
// unblurred where they do not.
TEST_F(AfterFxGLTest, MotionBlurOverTheDepthBufferDrawsTheSamePicture) {
  auto* fog = Make<AFX_EffectBased_Fog>(ClassId::AFX_EffectBased_Fog);
  auto* blur = Make<AFX_EffectBased_MotionBlur>(ClassId::AFX_EffectBased_MotionBlur);
  auto* bloom = Make<AFX_EffectBased_Bloom>(ClassId::AFX_EffectBased_Bloom);
  ASSERT_NE(nullptr, fog);
  ASSERT_NE(nullptr, blur);
  ASSERT_NE(nullptr, bloom);
  ASSERT_TRUE(blur->CanApplyGlow());
  CCamera* camera = Camera(GMatrix(IdentityFlag));
  device_->SetTransform(TRANSFORM_PROJECTION, camera->GetProjMatrix());
  // A thinner fog than the other tests': the far bands' smear shows under it.
  SetUpFog(fog, *camera, GColor(230, 220, 250, 255));
  fog->SetStrength(0.4f);
  bloom->SetBloomMode(AFX_EffectBased_Bloom::MODE_BRIGHT);
  bloom->SetBloomStart(0.75f);
  // Device depth steps of the bands (of 13 rows): about 8 m, 14.7 m, 15.5 m,
  // 35 m and the far plane.
  const unsigned steps[] = {225, 240, 241, 250, 255};
  auto step = [&](unsigned y) { return steps[std::min(y / 13, 4u)]; };
  ITexture2d* colour = Picture([](unsigned x, unsigned y) {
    return (x / 3 + y / 5) % 4 == 0 ? 0xFFF0F0F0u : AfxArgb(255, 40 + 3 * x, 200 - 2 * y, (x / 4) % 2 ? 30 : 160);
  });
  ITexture2d* depth = Picture([&](unsigned, unsigned y) { return AfxArgb(255, step(y), 0, 0); });
  auto depthBuffer = [&](unsigned side, const std::function<float(unsigned)>& rowDepth) {
    auto* buffer = static_cast<IDepthStencil*>(CTextureManager::Create(ClassId::CDX9DepthStencil));
    EXPECT_NE(nullptr, buffer);
    if (!buffer) return buffer;
    owned_.push_back(buffer);
    EXPECT_EQ(TEXRESULT_SUCCESS, buffer->Initialize(side, side, 0, TEXFMT_D24S8, MULTISAMPLE_NONE, device_));
    ITexture2d* scratch = AfterFXCreateTarget(side, side, TEXFMT_A8R8G8B8);
    owned_.push_back(scratch);
    ITexture* targets[1] = {scratch};
    RenderDeviceTestAccess::SetTargets(*device_, targets, 1, buffer);
    for (unsigned y = 0; y < side; ++y) {
      device_->SetViewport(0, static_cast<int>(y), side, 1, 0.0f, 1.0f);
      device_->ClearRenderTarget(0x2, GColor(0u), rowDepth(y), 0);
    }
    device_->SetViewport(0, 0, kAfxSide, kAfxSide, 0.0f, 1.0f);
    return buffer;
  };
  IDepthStencil* matching = depthBuffer(kAfxSide, [&](unsigned y) { return step(y) / 255.0f; });
  IDepthStencil* allNear = depthBuffer(kAfxSide, [](unsigned) { return 0.0f; });
  IDepthStencil* smaller = depthBuffer(kAfxSide / 2, [](unsigned) { return 0.0f; });
  ASSERT_TRUE(matching && allNear && smaller);
  blur->SetInputTexture(colour);
  blur->SetInputDepthTexture(depth);
  blur->SetSmoothing(false, 0.0f);
  blur->SetBlurStrength(0.15f);
  blur->SetCamera(*camera, false);
  GMatrix moved;
  moved.BuildRotationOnYAxisRad(0.05f);
  moved.SetTranslation(GVector3(8.0f, 2.0f, 0.0f));
  camera->SetLocalMatrix(moved);
  blur->SetCamera(*camera, true);
  // The blur as the folding sets it up, over the given depth buffer.
  auto draw = [&](bool fogged, bool glowing, IDepthStencil* buffer, bool plain = false, ITexture2d* input = nullptr) {
    if (!input) input = colour;
    blur->SetInputTexture(input);
    blur->SetFog(fogged ? fog : nullptr);
    blur->SetDepthBuffer(buffer);
    blur->SetPlainBackground(plain);
    ITexture2d* out = Output(0xFF808080u);
    device_->BeginScene("afx");
    if (glowing) {
      EXPECT_TRUE(bloom->RenderGlow(device_, input, depth, fogged ? fog : nullptr, nullptr));
      blur->SetGlow(bloom->GetGlowTarget(), bloom->GetBlurStrength());
    }
    blur->Render(device_, nullptr, 0);
    device_->EndScene();
    blur->SetGlow(nullptr, 0.0f);
    blur->SetFog(nullptr);
    blur->SetDepthBuffer(nullptr);
    blur->SetPlainBackground(false);
    return out;
  };
  // The picture with one background colour on the far plane's rows.
  ITexture2d* plainColour = Picture([&](unsigned x, unsigned y) {
    return step(y) == 255 ? 0xFF6E96C8u : At(colour, x, y);
  });
  for (const bool fogged : {false, true})
    for (const bool glowing : {false, true}) {
      const std::string what = std::string(fogged ? "fogged" : "clear") + (glowing ? ", glowing" : "");
      ITexture2d* onePass = draw(fogged, glowing, nullptr);
      ITexture2d* split = draw(fogged, glowing, matching);
      ITexture2d* passedOver = draw(fogged, glowing, smaller);
      ITexture2d* unblurred = draw(fogged, glowing, allNear);
      unsigned worst = 0, worstPassedOver = 0, smeared = 0;
      for (unsigned y = 0; y < kAfxSide; ++y)
        for (unsigned x = 0; x < kAfxSide; ++x) {
          const uint32_t a = At(onePass, x, y);
          worst = std::max(worst, AfxWorstStep(a, At(split, x, y)));
          worstPassedOver = std::max(worstPassedOver, AfxWorstStep(a, At(passedOver, x, y)));
          smeared += AfxWorstStep(a, At(unblurred, x, y)) > 2;
        }
      EXPECT_LE(worst, 1u) << what;
      EXPECT_EQ(0u, worstPassedOver) << what;
      EXPECT_GT(smeared, 800u) << what << ": the far bands are blurred";

      ITexture2d* plainOnePass = draw(fogged, glowing, nullptr, false, plainColour);
      ITexture2d* plainSplit = draw(fogged, glowing, matching, true, plainColour);
      ITexture2d* sharpFar = draw(fogged, glowing, matching, true);
      unsigned worstPlain = 0, worstAbove = 0, worstFarSharp = 0, farSmeared = 0;
      for (unsigned y = 0; y < kAfxSide; ++y)
        for (unsigned x = 0; x < kAfxSide; ++x) {
          worstPlain = std::max(worstPlain, AfxWorstStep(At(plainOnePass, x, y), At(plainSplit, x, y)));
          const uint32_t v = At(sharpFar, x, y);
          if (step(y) == 255) {
            worstFarSharp = std::max(worstFarSharp, AfxWorstStep(At(unblurred, x, y), v));
            farSmeared += AfxWorstStep(At(onePass, x, y), v) > 2;
          } else {
            worstAbove = std::max(worstAbove, AfxWorstStep(At(split, x, y), v));
          }
        }
      EXPECT_LE(worstPlain, 1u) << what << ": a plain background";
      EXPECT_EQ(0u, worstAbove) << what << ": nearer than the far plane";
      EXPECT_EQ(0u, worstFarSharp) << what << ": the far plane's pixels as they are";
      EXPECT_GT(farSmeared, 50u) << what << ": which the blur would smear";
    }
  // Nothing nearer than the fade-in is read along a motion: with the
  // buffer saying all is near the picture is copied as it is.
  ITexture2d* copied = draw(false, false, allNear);
  for (unsigned y = 0; y < kAfxSide; y += 7)
    for (unsigned x = 0; x < kAfxSide; ++x) ASSERT_EQ(At(colour, x, y), At(copied, x, y)) << x << ", " << y;
}

// The fog adding a bloom's glow (made from the picture the fog reads,
// fogged) draws what the fog and the bloom's passes draw one after the
// other, within the steps the blur's folded fog parts by.
TEST_F(AfterFxGLTest, FogAddingTheGlowMatchesFogThenBloom) {
  auto* fog = Make<AFX_EffectBased_Fog>(ClassId::AFX_EffectBased_Fog);
  auto* bloom = Make<AFX_EffectBased_Bloom>(ClassId::AFX_EffectBased_Bloom);
  ASSERT_NE(nullptr, fog);
  ASSERT_NE(nullptr, bloom);
  ASSERT_TRUE(fog->CanApplyGlow());
  const auto [spots, depth] = SetUpGlowScene(fog, bloom);
  ITexture2d* fogged = Output(0xFF808080u);
  Render(*fog);
  bloom->SetInputTexture(fogged);
  ITexture2d* passes = Output(0xFF808080u);
  Render(*bloom);

  ITexture2d* onePass = DrawWithGlow(fog, bloom, {spots, depth}, fog);
  ASSERT_NE(nullptr, onePass);
  const GlowComparison seen = CompareGlow(passes, onePass, fogged);
  EXPECT_LE(seen.worst, 3u);
  EXPECT_GT(seen.glowing, 200u) << "the glow shows";
}

// The depth of field given the fog draws what the fog pass and then the
// depth of field draw, wherever a pixel's disc lies at its own depth: in
// focus within rounding, out of focus within three steps (the taps share
// the pixel's fog amount, which the fog pass gives each along its own ray;
// here a disc spans a tenth of the picture).
TEST_F(AfterFxGLTest, DepthOfFieldWithTheFogMatchesFogThenDepthOfField) {
  auto* fog = Make<AFX_EffectBased_Fog>(ClassId::AFX_EffectBased_Fog);
  auto* dof = Make<AFX_EffectBased_DOF>(ClassId::AFX_EffectBased_DOF);
  ASSERT_NE(nullptr, fog);
  ASSERT_NE(nullptr, dof);
  ASSERT_TRUE(dof->CanApplyFog());
  CCamera* camera = Camera(GMatrix(IdentityFlag));
  device_->SetTransform(TRANSFORM_PROJECTION, camera->GetProjMatrix());
  SetUpFog(fog, *camera, GColor(40, 90, 230, 255));
  ITexture2d* stripes =
      Picture([](unsigned x, unsigned y) { return (x / 2) % 2 ? AfxArgb(255, 250, 240, 10 + 3 * y) : 0xFF000000u; });
  // In focus above, far out of focus below.
  ITexture2d* depth = Picture([](unsigned, unsigned y) { return Depth(y < kAfxSide / 2 ? 8.0f : 80.0f); });
  fog->SetInputTexture(stripes);
  fog->SetInputDepthTexture(depth);
  dof->SetZFocus(8.0f);
  dof->SetMaxRange(70.0f);
  ITexture2d* fogged = Output(0xFF808080u);
  Render(*fog);
  dof->SetTextures(fogged, depth);
  ITexture2d* twoPasses = Output(0xFF808080u);
  Render(*dof);
  dof->SetTextures(stripes, depth);
  dof->SetFog(fog);
  ITexture2d* onePass = Output(0xFF808080u);
  Render(*dof);
  dof->SetFog(nullptr);
  unsigned worst[2] = {0, 0}, fogSeen = 0, blurred = 0;
  for (unsigned y = 0; y < kAfxSide; ++y) {
    if (y + 8 > kAfxSide / 2 && y < kAfxSide / 2 + 8) continue;  // discs across the depth edge
    for (unsigned x = 0; x < kAfxSide; ++x) {
      const uint32_t a = At(twoPasses, x, y), b = At(onePass, x, y);
      unsigned& w = worst[y < kAfxSide / 2 ? 0 : 1];
      w = std::max(w, AfxWorstStep(a, b));
      fogSeen += AfxBlue(b) > AfxBlue(At(stripes, x, y)) + 20;
      blurred += AfxRed(b) > 20 && AfxRed(b) < 150;
    }
  }
  EXPECT_LE(worst[0], 1u) << "in focus";
  EXPECT_LE(worst[1], 3u) << "out of focus";
  EXPECT_GT(fogSeen, 100u) << "the far pixels are fogged";
  EXPECT_GT(blurred, 100u) << "and blurred";
}

// The depth of field adding a bloom's glow (made from the picture it reads,
// blurred and fogged as it blurs and fogs it) draws what the depth of field
// (with or without the fog folded in) and the bloom's passes draw one after
// the other, in focus and out of it.
TEST_F(AfterFxGLTest, DepthOfFieldAddingTheGlowMatchesDepthOfFieldThenBloom) {
  auto* fog = Make<AFX_EffectBased_Fog>(ClassId::AFX_EffectBased_Fog);
  auto* dof = Make<AFX_EffectBased_DOF>(ClassId::AFX_EffectBased_DOF);
  auto* bloom = Make<AFX_EffectBased_Bloom>(ClassId::AFX_EffectBased_Bloom);
  ASSERT_NE(nullptr, fog);
  ASSERT_NE(nullptr, dof);
  ASSERT_NE(nullptr, bloom);
  ASSERT_TRUE(dof->CanApplyGlow());
  const auto [spots, depth] = SetUpGlowScene(fog, bloom);
  // The near half in focus, the far half far out of it.
  dof->SetZFocus(8.0f);
  dof->SetMaxRange(70.0f);
  dof->SetTextures(spots, depth);
  for (const bool fogged : {false, true}) {
    // The fog folded into the depth of field, as the race view draws it.
    dof->SetFog(fogged ? fog : nullptr);
    ITexture2d* blurred = Output(0xFF808080u);
    Render(*dof);
    bloom->SetInputTexture(blurred);
    ITexture2d* passes = Output(0xFF808080u);
    Render(*bloom);

    ITexture2d* onePass = DrawWithGlow(dof, bloom, {spots, depth}, fogged ? fog : nullptr, dof);
    ASSERT_NE(nullptr, onePass);
    dof->SetFog(nullptr);
    const GlowComparison seen = CompareGlow(passes, onePass, blurred);
    const char* what = fogged ? "fogged" : "clear";
    // Fogged, a pixel rounded a step apart is raised by the bright pass's
    // steep curve, as for the blur's glow.
    EXPECT_LE(seen.worst, fogged ? 3u : 1u) << what;
    EXPECT_GT(seen.glowing, 200u) << what << ": the glow shows";
  }
}

TEST_F(AfterFxGLTest, WaterDropsAppearWhereDrawnAndDry) {
  auto* drops = Make<AFX_EffectBased_WaterDrops>(ClassId::AFX_EffectBased_WaterDrops);
  ASSERT_NE(nullptr, drops);
  ITexture* drop = drops->GetDropTexture();
  ASSERT_EQ(16u, drop->GetWidth(0));  // 64 / 3 = 21, rounded
  drops->SetDropSprite(Picture([](unsigned, unsigned) { return 0xFFFFFFFFu; }, 8));
  drops->SetLightDirInViewSpace(GVector3(0.0f, 0.0f, 1.0f));
  auto update = [&](bool withDrop) {
    device_->BeginScene("drops");
    drops->BeginDropUpdate(device_);
    if (withDrop) drops->DrawDrop(0.5f, 0.5f, 1.0f, 1.0f);
    drops->EndDropUpdate();
    device_->EndScene();
  };
  update(true);
  EXPECT_EQ(255u, AfxAlpha(At(drop, 8, 8)));
  EXPECT_EQ(255u, AfxAlpha(At(drop, 4, 11)));
  EXPECT_EQ(AfxArgb(0, 128, 128, 255), At(drop, 1, 1)) << "the flat, dry normal";
  EXPECT_EQ(0u, AfxAlpha(At(drop, 13, 8)));

  ITexture2d* picture = Picture([](unsigned x, unsigned y) { return AfxArgb(255, x * 4, y * 4, 64); });
  drops->SetInputTexture(picture);
  ITexture2d* out = Output(0xFF000000u);
  Render(*drops);
  EXPECT_EQ(At(picture, 3, 3), At(out, 3, 3)) << "no water, no change";
  EXPECT_NE(At(picture, 32, 32), At(out, 32, 32)) << "the drop changes the picture";

  update(false);
  const unsigned dried = AfxAlpha(At(drop, 8, 8));
  EXPECT_LT(dried, 255u);
  EXPECT_GT(dried, 150u);
  drops->Reset();
  update(false);
  EXPECT_EQ(AfxArgb(0, 128, 128, 255), At(drop, 8, 8));
}

TEST_F(AfterFxGLTest, FlareShowsAndFadesWhenOccluded) {
  auto* flare = Make<AFX_EffectBased_Flare>(ClassId::AFX_EffectBased_Flare);
  ASSERT_NE(nullptr, flare);
  ASSERT_TRUE(flare->Initialize(device_, false));
  flare->AddFlare(GVector4(1.0f, 0.0f, 0.0f, 1.0f), 0.25f, 1.0f, true,
                  Picture([](unsigned, unsigned) { return 0xFFFFFFFFu; }, 4));
  flare->SetPosition(GVector3(0.0f, 0.0f, 10.0f));
  flare->SetOccluderSize(0.1f);
  flare->SetFadeTime(3.0f);
  auto frame = [&](float depth) {
    device_->ClearRenderTarget(3, GColor(0xFF000000u), depth, 0);
    device_->BeginScene("flare");
    flare->RenderOcclusion(device_, 0.1f, false);
    flare->CheckOcclusion(0.1f, true);
    flare->Render(device_, nullptr, 0);
    device_->EndScene();
  };
  frame(1.0f);
  EXPECT_GT(flare->GetTotalPixels(), 0u);
  EXPECT_EQ(flare->GetTotalPixels(), flare->GetVisiblePixels());
  EXPECT_FLOAT_EQ(1.0f, flare->GetVisibility()) << "coming on screen: straight to the ratio";
  EXPECT_GT(AfxRed(RawPixel(32, 32)), 240u);
  EXPECT_EQ(0u, AfxRed(RawPixel(2, 2)));

  // Occluded by a nearer scene: a quarter of the way down per frame of 0.1 s.
  frame(0.0f);
  EXPECT_EQ(0u, flare->GetVisiblePixels());
  EXPECT_NEAR(0.75f, flare->GetVisibility(), 1e-5f);
  frame(0.0f);
  EXPECT_NEAR(0.5625f, flare->GetVisibility(), 1e-5f);
  EXPECT_NEAR(0.5625 * 255.0, AfxRed(RawPixel(32, 32)), 6.0);
}

}  // namespace
}  // namespace ORV

