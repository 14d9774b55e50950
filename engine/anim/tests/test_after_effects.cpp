// After effects on the recording device: creation by class id, target sizes
// from the back buffer, the values each effect sends to its effect file,
// the passes each bloom mode draws, the camera-derived values of fog,
// motion blur and depth of field, the drop sprite's rectangle, the flare's
// visibility fading, and effects whose file is missing or incomplete.
#include <gtest/gtest.h>

#include <cmath>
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
#include "engine/render/tests/MaterialTestSupport.h"
#include "engine/scene/Camera.h"
#include "engine/scene/FrustumParams.h"

namespace ORV {
namespace {

// Runs each effect against a device that records its calls, so the tests check draws, bound
// targets and sent values rather than pixels. The fixture adds to the material fixture the effect
// classes, their effect files and a list of objects to release.
class AfterFxTest : public MaterialTest {
 protected:
  // The base class goes first, since the cache used here comes from it. The effect files are
  // copied before a test creates an effect, because an effect loads its file on creation.
  void SetUp() override {
    MaterialTest::SetUp();
    RegisterAfterEffectClasses();
    cache_->SetEffectWorkingDirectory(TString<char>("Media/Shaders/"));
    for (const char* stem : kAfterFxStems) CopyProjectEffect(stem);
  }
  // Gives back the fixture's references before the base class takes down what it set up, so
  // effects and textures do not outlive it.
  void TearDown() override {
    for (Object* o : owned_) o->Release();
    owned_.clear();
    MaterialTest::TearDown();
  }
  // A recording device with a back buffer of the given size in place of
  // the fixture's.
  void Resize(unsigned width, unsigned height) {
    // The old device goes before the new one comes, and the recorder is fetched again because it
    // belongs to the native device. Call this before making effects or textures, which would
    // otherwise be left from the old device.
    Destroy();
    delete device_;
    pl::gfx::SafeRelease(native_);
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pp, &native_));
    rec_ = native_->GetRecorder();
    device_ = new CRenderDevice;
    Create();
    // Drops what setting up the device recorded, so later counts start from zero.
    rec_->Clear();
  }
  // Creates an effect by id and keeps it for TearDown to release; the caller must not release it.
  // The result is null if the effect is not a T. EXPECT is used since ASSERT cannot leave a
  // function that returns a value.
  template <class T>
  T* Make(uint32_t id) {
    AfterFXBase* fx = AfterFXManager::Create(id);
    EXPECT_NE(nullptr, fx);
    if (fx) owned_.push_back(fx);
    return dynamic_cast<T*>(fx);
  }
  // The fixture holds the creation reference until TearDown, so a texture may be passed straight
  // to a setter without being kept.
  ITexture2d* Texture(unsigned w, unsigned h) {
    ITexture2d* t = AfterFXCreateTarget(w, h, TEXFMT_A8R8G8B8);
    EXPECT_NE(nullptr, t);
    if (t) owned_.push_back(t);
    return t;
  }
  CCamera* Camera(const SFrustumParams& p, const GMatrix& world) {
    auto* camera = static_cast<CCamera*>(CCamera::Create());
    owned_.push_back(camera);
    camera->SetFrustumParams(p);
    camera->SetLocalMatrix(world);
    return camera;
  }
  // Renders inside a device scene.
  void Render(AfterFXBase& fx) {
    device_->BeginScene("afx");
    fx.Render(device_, nullptr, 0);
    device_->EndScene();
  }
  // Counts the draws recorded since the last rec_->Clear(), not those of the last Render alone, so
  // a test after one render's draws clears first.
  size_t Draws() { return Calls("Draw").size(); }

  // Each entry stands for one reference, released once in TearDown.
  std::vector<Object*> owned_;
};

// Compares each component within 1e-5, as rotated and normalised vectors are seldom equal to the
// last bit.
void AfxExpectNear(const GVector3& expected, const GVector3& actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
  EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
  EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

TEST_F(AfterFxTest, EachClassIdCreatesItsEffectWithItsFileAndOtherIdsNone) {
  // Creates without Make, because the test must release each effect itself: the count of 1 shows
  // that the caller holds the only reference, and the cache can be seen empty before TearDown.
  for (uint32_t id : kAfterFxClassIds) {
    AfterFXBase* fx = AfterFXManager::Create(id);
    ASSERT_NE(nullptr, fx) << std::hex << id;
    EXPECT_EQ(id, fx->GetClassId());
    EXPECT_NE(nullptr, fx->GetEffect()) << std::hex << id << ": its effect file loads";
    EXPECT_EQ(1, fx->GetRefCounter());
    fx->Release();
  }
  // Zero, an unknown id and the id of a real class that is no after effect all give null.
  for (uint32_t id : {0u, 0x12345678u, ClassId::CCamera}) EXPECT_EQ(nullptr, AfterFXManager::Create(id)) << id;
  EXPECT_EQ(0u, cache_->GetEffectCount()) << "every effect went back to the cache";
}

TEST_F(AfterFxTest, TargetSizesRoundToPowersOfTwo) {
  // A value goes to the nearer power of two and a midway one goes down: 192 lies halfway between
  // 128 and 256 and gives 128, while 204 gives 256. At the small end 2 gives 1, and 0 also gives
  // 1, so the size is not zero.
  const unsigned table[][2] = {{204, 256}, {153, 128}, {192, 128}, {341, 256}, {256, 256}, {1024, 1024},
                               {768, 512}, {7, 8},     {3, 2},     {2, 1},     {0, 1}};
  for (const auto& row : table) EXPECT_EQ(row[1], AfterFXRoundSize(row[0])) << row[0];

  // These sizes fit a half, a fifth and a third of the back buffer, rounded. For the bright target
  // 768 / 2 = 384 is midway and drops to 256; for the glow 1024 / 5 = 204 gives 256 and 768 / 5 =
  // 153 gives 128; for the drops 1024 / 3 = 341 gives 256.
  Resize(1024, 768);
  auto* bloom = Make<AFX_EffectBased_Bloom>(ClassId::AFX_EffectBased_Bloom);
  EXPECT_EQ(512u, bloom->GetBrightTarget()->GetWidth(0));
  EXPECT_EQ(256u, bloom->GetBrightTarget()->GetHeight(0));
  for (ITexture* t : {bloom->GetGlowTarget(), bloom->GetBlurWorkTarget()}) {
    EXPECT_EQ(256u, t->GetWidth(0));
    EXPECT_EQ(128u, t->GetHeight(0));
  }
  auto* drops = Make<AFX_EffectBased_WaterDrops>(ClassId::AFX_EffectBased_WaterDrops);
  EXPECT_EQ(256u, drops->GetDropTexture()->GetWidth(0));
  EXPECT_EQ(256u, drops->GetDropTexture()->GetHeight(0));
  auto* dof = Make<AFX_EffectBased_DOF>(ClassId::AFX_EffectBased_DOF);
  // A tap's offset is scaled by half a pixel of the back buffer, by the width for x and the height
  // for y; z is expected to be 1.
  EXPECT_FLOAT_EQ(-0.326212f * 0.5f / 1024.0f, dof->GetTap(0).x);
  EXPECT_FLOAT_EQ(-0.932615f * 0.5f / 768.0f, dof->GetTap(11).y);
  EXPECT_EQ(1.0f, dof->GetTap(5).z);
}

// The passes each bloom mode draws: the number of quads, and whether the
// work targets were bound at all.
TEST_F(AfterFxTest, BloomModesDrawTheirPasses) {
  struct Case {
    // A set of bits: 1 is the bright pass, 2 the look-up, 4 the user source. So 5 draws the bright
    // pass, the user source over it, two blurs and the composite, five quads in all.
    int32_t mode;
    bool userSource;
    size_t draws;
    bool targets;
    bool blends;
  } cases[] = {
      {0, false, 0, false, false},  // disabled
      {2, false, 1, false, false},  // the look-up alone
      {1, false, 4, true, false},   // bright, two blurs, composite
      {3, false, 4, true, false},   // the same with the look-up
      {4, false, 3, true, false},   // no user source: blurs what the bright target holds
      {4, true, 4, true, false},    // the user source written into the bright target
      {5, true, 5, true, true},     // blended over the bright pass
      {8, false, 0, false, false},  // none of the bits: no final pass
  };
  ITexture2d* source = Texture(64, 48);
  ITexture2d* user = Texture(64, 48);
  for (const Case& c : cases) {
    // A new effect for each case, so no mode or user source carries over from the one before.
    auto* bloom = Make<AFX_EffectBased_Bloom>(ClassId::AFX_EffectBased_Bloom);
    bloom->SetInputTexture(source);
    bloom->SetUserSourceTexture(c.userSource ? user : nullptr);
    bloom->SetBloomMode(c.mode);
    ITexture* caller = device_->GetRenderTarget(0);
    // Forgets the calls of creation and of earlier cases; the counts below are for this render
    // alone.
    rec_->Clear();
    Render(*bloom);
    EXPECT_EQ(c.draws, Draws()) << "mode " << c.mode;
    EXPECT_EQ(c.targets, !Calls("SetRenderTarget(0,").empty()) << "mode " << c.mode;
    // Render state 27 is Direct3D's alpha blending switch. Only mode 5 turns it on, to lay the
    // user source over the bright pass.
    EXPECT_EQ(c.blends, !Calls("SetRenderState(27,1)").empty()) << "mode " << c.mode;
    EXPECT_EQ(caller, device_->GetRenderTarget(0)) << "mode " << c.mode << ": the caller's target is back";
  }
}

// Outside a device scene the device keeps no target stack: the effect binds
// the caller's target again itself.
TEST_F(AfterFxTest, OutsideASceneTheCallersTargetComesBack) {
  ITexture2d* caller = Texture(64, 48);
  ITexture* list[1] = {caller};
  // Binds the texture directly as target 0, so there is a known caller's target to find again
  // without a scene.
  RenderDeviceTestAccess::SetTargets(*device_, list, 1, nullptr);
  auto* bloom = Make<AFX_EffectBased_Bloom>(ClassId::AFX_EffectBased_Bloom);
  bloom->SetInputTexture(Texture(64, 48));
  // Calls the effect itself, not the fixture's Render, which would open a scene and let the device
  // restore the target.
  bloom->Render(device_, nullptr, 0);
  EXPECT_EQ(4u, Draws());
  EXPECT_EQ(static_cast<ITexture*>(caller), device_->GetRenderTarget(0));
  auto* dof = Make<AFX_EffectBased_DOF>(ClassId::AFX_EffectBased_DOF);
  dof->SetTextures(Texture(64, 48), Texture(64, 48));
  dof->Render(device_, nullptr, 0);
  EXPECT_EQ(static_cast<ITexture*>(caller), device_->GetRenderTarget(0));
}

TEST_F(AfterFxTest, BloomSendsItsSettings) {
  auto* bloom = Make<AFX_EffectBased_Bloom>(ClassId::AFX_EffectBased_Bloom);
  bloom->SetInputTexture(Texture(64, 48));
  bloom->SetBlurStrength(2.0f);
  bloom->SetCLUTGamma(2.2f);
  bloom->SetBloomStart(0.25f);
  Render(*bloom);
  const EffectWrapper* fx = bloom->GetEffect();
  // The one strength is sent as a colour factor: the same value in the first three components and
  // 1 in the fourth.
  EXPECT_EQ((std::vector<float>{2.0f, 2.0f, 2.0f, 1.0f}), Vectors(fx, "BlurStrength", 1));
  EXPECT_FLOAT_EQ(2.2f, Floats(fx, "CLUTGamma", 1)[0]);
  EXPECT_FLOAT_EQ(0.25f, Floats(fx, "BloomStart", 1)[0]);
  // 64 x 48: the glow target is 8 x 8 (12 and 9 rounded).
  EXPECT_FLOAT_EQ(0.5f / 8.0f, Floats(fx, "HalfXPixelInUVBloom", 1)[0]);
  EXPECT_FLOAT_EQ(0.5f / 8.0f, Floats(fx, "HalfYPixelInUVBloom", 1)[0]);
}

TEST_F(AfterFxTest, FogSendsColourAndCameraRays) {
  auto* fog = Make<AFX_EffectBased_Fog>(ClassId::AFX_EffectBased_Fog);
  fog->SetFogColour(GColor(255, 0, 0, 128));
  GMatrix turn;
  turn.BuildRotationOnYAxisRad(0.5f);
  CCamera* camera = Camera(SFrustumParams(1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 100.0f), turn);
  fog->SetCamera(*camera);
  // The frustum reaches 1 to each side at near 1, so 100 at far 100. The rays sent are these
  // corners at unit length, turned with the camera. TL has positive x here, unlike the motion
  // blur's view-space corner 0.
  const GVector3 corners[4] = {{100, 100, 100}, {-100, 100, 100}, {100, -100, 100}, {-100, -100, 100}};
  const char* names[4] = {"CameraFarTL", "CameraFarTR", "CameraFarBL", "CameraFarBR"};
  for (unsigned i = 0; i < 4; ++i) AfxExpectNear(corners[i].Normalized().GetTransformedVect(turn), fog->GetFarCorner(i), names[i]);
  AfxExpectNear(GVector3(0, 0, 0), fog->GetCameraPos(), "camera position");
  Render(*fog);
  const EffectWrapper* fx = fog->GetEffect();
  const std::vector<float> colour = Vectors(fx, "FogColour", 1);
  EXPECT_FLOAT_EQ(1.0f, colour[0]);
  EXPECT_FLOAT_EQ(0.0f, colour[1]);
  EXPECT_FLOAT_EQ(0.0f, colour[2]);
  // 128 / 255 = 0.50196: the byte is divided by 255, not 256.
  EXPECT_NEAR(0.5020f, colour[3], 1e-4f);
  for (unsigned i = 0; i < 4; ++i) {
    const std::vector<float> v = Vectors(fx, names[i], 1);
    AfxExpectNear(fog->GetFarCorner(i), GVector3(v[0], v[1], v[2]), names[i]);
  }
  // The test sets no strength, so 0.4 is the effect's default.
  EXPECT_FLOAT_EQ(0.4f, Floats(fx, "FogStrength", 1)[0]);
  EXPECT_EQ(1u, Draws());
}

TEST_F(AfterFxTest, DepthOfFieldRangeFromTheCamera) {
  auto* dof = Make<AFX_EffectBased_DOF>(ClassId::AFX_EffectBased_DOF);
  CCamera* camera = Camera(SFrustumParams(0.1f, -0.1f, 0.1f, -0.1f, 0.1f, 1000.0f), GMatrix(IdentityFlag));
  dof->SetZFocus(5.0f);
  // The focus is set first because the range is measured from it: 1000 - 5 = 995. The shader then
  // gets the focus as a fraction of that range, 5 / 995.
  dof->SetMaxRange(*camera);
  EXPECT_FLOAT_EQ(995.0f, dof->GetMaxRange());
  dof->SetTextures(Texture(64, 48), Texture(64, 48));
  Render(*dof);
  const EffectWrapper* fx = dof->GetEffect();
  EXPECT_FLOAT_EQ(5.0f / 995.0f, Floats(fx, "Zfocus", 1)[0]);
  EXPECT_FLOAT_EQ(995.0f, Floats(fx, "max_range", 1)[0]);
  const std::vector<float> inverse = Floats(fx, "invTextureSize", 2);
  EXPECT_FLOAT_EQ(1.0f / 64.0f, inverse[0]);
  EXPECT_FLOAT_EQ(1.0f / 48.0f, inverse[1]);
  // Each tap takes four floats, so tap 3 starts at index 3 * 4 = 12.
  EXPECT_FLOAT_EQ(dof->GetTap(3).x, Vectors(fx, "filterTapsAndWeights", 12)[12]);
  EXPECT_EQ(1u, Draws()) << "one full-screen pass";
}

TEST_F(AfterFxTest, MotionBlurFollowsTheCamera) {
  auto* blur = Make<AFX_EffectBased_MotionBlur>(ClassId::AFX_EffectBased_MotionBlur);
  CCamera* camera = Camera(SFrustumParams(1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 100.0f), GMatrix(IdentityFlag));
  auto place = [&](float x, float yaw) {
    GMatrix m;
    m.BuildRotationOnYAxisRad(yaw);
    m.SetTranslation(GVector3(x, 0, 0));
    camera->SetLocalMatrix(m);
  };
  // The matrix leads from the current view through the previous one to the screen. Without motion
  // the two views cancel and the projection alone is left, which is how these tests recognise a
  // still camera.
  auto isProjection = [&]() {
    const GMatrix& m = blur->GetCurrentViewToPrevViewProjection();
    const GMatrix& p = camera->GetProjMatrix();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (std::fabs(m.m[r][c] - p.m[r][c]) > 1e-5f) return false;
    return true;
  };
  // The first frame has no history: no motion.
  place(0.0f, 0.0f);
  blur->SetCamera(*camera, false);
  EXPECT_TRUE(isProjection());
  // A still camera stays without motion.
  blur->SetCamera(*camera, false);
  EXPECT_TRUE(isProjection());
  // Turning only: the smoothed translation stays zero.
  place(0.0f, 0.3f);
  blur->SetCamera(*camera, false);
  AfxExpectNear(GVector3(0, 0, 0), blur->GetSmoothedTranslation(), "turn");
  EXPECT_FALSE(isProjection());
  // A sudden step of 1 after a still camera enters as 0.1, then 0.19.
  place(0.0f, 0.0f);
  blur->Reset();
  blur->SetCamera(*camera, false);
  place(1.0f, 0.0f);
  // True keeps the earlier camera as history. The smoothed step is 0.9 of the old value plus 0.1
  // of the new: 0.1 * 1 = 0.1. The next call still measures a step of 1 and gives 0.9 * 0.1 + 0.1
  // = 0.19; had the history moved on, it would measure no step.
  blur->SetCamera(*camera, true);
  EXPECT_NEAR(0.1f, blur->GetSmoothedTranslation().Length(), 1e-5f);
  // Keep-history measured the second frame against the same earlier one.
  blur->SetCamera(*camera, false);
  EXPECT_NEAR(0.19f, blur->GetSmoothedTranslation().Length(), 1e-5f);
  // Corners are in view space: the top-left one points up and to the
  // screen's left (negative x after the mirrored X axis).
  EXPECT_LT(blur->GetFarCorner(0).x, 0.0f);
  EXPECT_GT(blur->GetFarCorner(0).y, 0.0f);
  EXPECT_GT(blur->GetFarCorner(0).z, 0.0f);
}

TEST_F(AfterFxTest, DropUpdateDrawsIntoTheDropTextureAndGivesTheTargetBack) {
  auto* drops = Make<AFX_EffectBased_WaterDrops>(ClassId::AFX_EffectBased_WaterDrops);
  drops->SetDropSprite(Texture(32, 32));
  ITexture* caller = device_->GetRenderTarget(0);
  device_->BeginScene("drops");
  // Binds the drop texture as the target, clears it if this is the first update, and draws the
  // pass that fades the older drops. EndDropUpdate must follow to give the target back.
  drops->BeginDropUpdate(device_);
  EXPECT_TRUE(drops->IsUpdating());
  EXPECT_EQ(static_cast<ITexture*>(drops->GetDropTexture()), device_->GetRenderTarget(0));
  EXPECT_EQ(1u, Draws()) << "the fading pass";
  EXPECT_EQ(1u, Calls("Clear(").size()) << "the first update clears";
  Render(*drops);
  EXPECT_EQ(1u, Draws()) << "no compositing inside the update";
  drops->DrawDrop(0.5f, 0.5f, 1.0f, 1.0f);
  drops->DrawDrop(0.5f, 0.5f, 1.0f, 0.0f);  // no size: nothing
  drops->EndDropUpdate();
  device_->EndScene();
  EXPECT_FALSE(drops->IsUpdating());
  EXPECT_EQ(caller, device_->GetRenderTarget(0));
  // From here on the clears add up over two updates: the plain one must add none, so the single
  // one counted at the end belongs to the update after Reset.
  rec_->Clear();
  device_->BeginScene("drops");
  drops->BeginDropUpdate(device_);
  drops->EndDropUpdate();
  device_->EndScene();
  EXPECT_TRUE(Calls("Clear(").empty()) << "later updates keep the drops";
  drops->Reset();
  device_->BeginScene("drops");
  drops->BeginDropUpdate(device_);
  drops->EndDropUpdate();
  device_->EndScene();
  EXPECT_EQ(1u, Calls("Clear(").size()) << "Reset clears again";
}

TEST_F(AfterFxTest, FlareOcclusionDrawsOnlyWhenInitialisedAndNotPending) {
  auto* flare = Make<AFX_EffectBased_Flare>(ClassId::AFX_EffectBased_Flare);
  EXPECT_EQ(-1 + 1, flare->AddFlare(GVector4(1, 1, 1, 1), 0.1f, 1.0f, true, nullptr));
  // Before Initialize nothing draws.
  flare->RenderOcclusion(device_, 0.1f, true);
  EXPECT_EQ(0u, Draws());
  ASSERT_TRUE(flare->Initialize(device_, false));
  // One query counts the flare's total pixels and one its visible pixels, which is why each
  // occlusion test draws twice.
  EXPECT_EQ(2u, device_->GetDeviceQueryCount());

  device_->BeginScene("flare");
  flare->RenderOcclusion(device_, 0.1f, false);
  EXPECT_EQ(2u, Calls("DrawIndexedPrimitive").size()) << "total and visible counts";
  // While a count is pending nothing more is drawn unless forced.
  rec_->FailCall("QueryGetData", pl::gfx::kFalse, 2);
  flare->CheckOcclusion(0.1f, false);
  flare->RenderOcclusion(device_, 0.1f, false);
  EXPECT_EQ(2u, Calls("DrawIndexedPrimitive").size());
  flare->RenderOcclusion(device_, 0.1f, true);
  EXPECT_EQ(4u, Calls("DrawIndexedPrimitive").size());
  // Nothing counted: no visibility, and no sprite drawn.
  flare->CheckOcclusion(0.1f, true);
  EXPECT_EQ(0.0f, flare->GetVisibility());
  rec_->Clear();
  flare->Render(device_, nullptr, 0);
  device_->EndScene();
  EXPECT_EQ(0u, Draws());
}

TEST_F(AfterFxTest, FlareSettersIgnoreIndicesPastTheEnd) {
  auto* flare = Make<AFX_EffectBased_Flare>(ClassId::AFX_EffectBased_Flare);
  ITexture2d* texture = Texture(4, 4);
  // Taken before the flare is added, so the test relies only on the change: one reference more
  // while the flare holds the texture, none after removal.
  const int refs = texture->GetRefCounter();
  ASSERT_EQ(0, flare->AddFlare(GVector4(1, 0, 0, 1), 0.2f, 0.5f, true, texture));
  EXPECT_EQ(refs + 1, texture->GetRefCounter());
  // With one flare, index 1 is the first past the end. Both setters must leave flare 0 as it was.
  flare->SetFlareSize(1, 9.0f);
  flare->SetFlareTexture(1, nullptr);
  EXPECT_FLOAT_EQ(0.2f, flare->GetFlare(0)->m_fSize);
  flare->SetFlareSize(0, 0.3f);
  EXPECT_FLOAT_EQ(0.3f, flare->GetFlare(0)->m_fSize);
  flare->RemoveAllFlares();
  EXPECT_EQ(0u, flare->GetNumberOfFlares());
  EXPECT_EQ(refs, texture->GetRefCounter());
}

TEST_F(AfterFxTest, WaterDropHalfVector) {
  auto* drops = Make<AFX_EffectBased_WaterDrops>(ClassId::AFX_EffectBased_WaterDrops);
  drops->SetLightDirInViewSpace(GVector3(1, 0, 0));
  // The half vector lies midway between the light and the view axis (0, 0, 1): (1, 0, 0) gives
  // (0.5, 0, 0.5), about (0.707, 0, 0.707) at unit length. With the light at (0, 0, -1) the sum is
  // zero and must stay zero, not be divided by its length.
  AfxExpectNear(GVector3(0.5f, 0, 0.5f).Normalized(), drops->GetLightHalfVector(), "sideways light");
  drops->SetLightDirInViewSpace(GVector3(0, 0, -1));
  AfxExpectNear(GVector3(0, 0, 0), drops->GetLightHalfVector(), "light against the view axis");
}

// An effect whose file is missing is still created; it then draws nothing
// and leaves the targets alone.
TEST_F(AfterFxTest, MissingEffectFilesDrawNothing) {
  // Must come before the effects are made, since they look for their files on creation.
  cache_->SetEffectWorkingDirectory(TString<char>("Nowhere/"));
  ITexture2d* picture = Texture(64, 48);
  for (uint32_t id : kAfterFxClassIds) {
    AfterFXBase* fx = Make<AfterFXBase>(id);
    ASSERT_NE(nullptr, fx);
    EXPECT_EQ(nullptr, fx->GetEffect());
    // Drops and flares have calls of their own besides Render; these too must run through without
    // an effect file.
    if (auto* drops = dynamic_cast<AFX_EffectBased_WaterDrops*>(fx)) {
      drops->SetDropSprite(picture);
      device_->BeginScene("drops");
      drops->BeginDropUpdate(device_);
      drops->DrawDrop(0.5f, 0.5f, 1.0f, 1.0f);
      drops->EndDropUpdate();
      device_->EndScene();
    }
    if (auto* flare = dynamic_cast<AFX_EffectBased_Flare*>(fx)) {
      flare->AddFlare(GVector4(1, 1, 1, 1), 0.1f, 1.0f, true, picture);
      EXPECT_FALSE(flare->Initialize(device_, false));
      flare->RenderOcclusion(device_, 0.1f, true);
    }
    ITexture* caller = device_->GetRenderTarget(0);
    // The calls above are forgotten here, so the checks below concern Render alone.
    rec_->Clear();
    Render(*fx);
    EXPECT_EQ(0u, Draws()) << std::hex << id;
    EXPECT_TRUE(Calls("SetRenderTarget").empty()) << std::hex << id;
    EXPECT_EQ(caller, device_->GetRenderTarget(0));
  }
}

// An effect file lacking some parameters: the missing ones are skipped and
// never land in another parameter's slot.
TEST_F(AfterFxTest, MissingParametersAreSkipped) {
  std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + "FOG.FXOBJ");
  std::string text(bytes.begin(), bytes.end());
  // Density is not read by the shader; Sentinel takes the first slot.
  const std::string density = "float Density = 0.01;\n";
  // Looks for the line exactly as the effect file has it; if that line changes, the ASSERT below
  // stops the test before anything is erased.
  const size_t at = text.find(density);
  ASSERT_NE(std::string::npos, at);
  text.erase(at, density.size());
  // The searched text is 10 characters long with its line break, so Sentinel is put right after
  // that line, ahead of the other parameters.
  text.insert(text.find("effect 1;\n") + 10, "float Sentinel = 7.0;\n");
  // Replaces the copy made in SetUp, and so must come before the fog is created and loads it.
  WriteEffect("FOG", text);
  auto* fog = Make<AFX_EffectBased_Fog>(ClassId::AFX_EffectBased_Fog);
  ASSERT_NE(nullptr, fog->GetEffect());
  // The file has no Density to take this value. If a missing parameter were taken for the first
  // one, Sentinel would read 123 and not 7.
  fog->SetDensity(123.0f);
  Render(*fog);
  EXPECT_FLOAT_EQ(7.0f, Floats(fog->GetEffect(), "Sentinel", 1)[0]);
  EXPECT_EQ(1u, Draws());
}

}  // namespace
}  // namespace ORV
