// The fixed-layout effect materials on the recording device: techniques and
// the flags they set, blends, texture scrolling with a pinned clock, the
// directional-light upload, skin palettes, particle batches, dual-pass and
// heat-distortion specifics, and what copies carry.
#include <gtest/gtest.h>

#include "MaterialTestSupport.h"
#include "engine/render/DualPassEffectMaterial.h"
#include "engine/render/GenericEffectMaterial.h"
#include "engine/render/GenericLightingEffectMaterial.h"
#include "engine/render/HeatDistorsionEffectMaterial.h"
#include "engine/render/NGParticleEffectMaterial.h"
#include "engine/render/ParticleEffectMaterial.h"
#include "engine/render/SkinningLightingEffectMaterial.h"
#include "engine/render/SphereEnvEffectMaterial.h"

namespace ORV {
namespace {

// Judges a draw by effect constants, render states, pass counts and reference counts, not by
// pixels. A test makes a material, sets it up, runs Draw or the begin and end calls, and then
// reads back what the effect or the device was given.
class MaterialFamily : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    // The heat effect's file is spelled HEATDISTORTION while its class is
    // CHeatDistorsionEffectMaterial. Both spellings are in use and have to be kept apart.
    for (const char* stem : {"GENERIC", "GENERICLIGHTING", "SKINNINGLIGHTING", "SPHEREENV", "DUALPASS", "HEATDISTORTION",
                             "GENERICPARTICLE", "NGPARTICLE"})
      CopyProjectEffect(stem);
  }
  // Returns null if the material cannot be made. If only the load fails, the failure is recorded
  // with the file name and the material is returned without a usable effect. The caller releases
  // it.
  template <class T>
  T* MakeLoaded(uint32_t classId, const char* file) {
    T* m = Make<T>(classId);
    if (m) {
      EXPECT_TRUE(m->LoadEffect(TString<char>(file))) << file;
    }
    return m;
  }
  // A real texture of a given size, for a material that reads the dimensions; its contents are
  // left unset. Where only the pointer or the reference count matters, the tests use FakeTexture
  // instead.
  ITexture* Texture(unsigned width, unsigned height) {
    auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    EXPECT_EQ(TEXRESULT_SUCCESS,
              t->Initialize(width, height, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
    return t;
  }
};

TEST_F(MaterialFamily, GenericScrollsByTheClockAndAlphaAsSpecularBlends) {
  auto* m = MakeLoaded<CGenericEffectMaterial>(ClassId::CGenericEffectMaterial, "Generic.fxobj");
  effect_test::FakeTexture texture;
  m->SetTexture(&texture, 0);
  m->SelectTechniqueByName(TString<char>("TexturedMaterialUVShift"));
  m->SetUVShift(0.5f, 0.0f, 0);
  m->SetUVShiftTimeAnimated(true);
  m->SetAlphaAsSpecular(true);
  {
    // A shift of 0.5 over 3 s makes 1.5, whose fraction is the 0.5 expected below. The block ends
    // the life of the pinned clock straight after the draw.
    PinnedClock clock(3000000);  // 3 s
    EXPECT_EQ(1, Draw(*m));
  }
  EXPECT_TRUE(m->GetUVShiftTechnique());
  EXPECT_EQ((std::vector<float>{0.5f, 0.0f}), Floats(m->GetEffect(), "v2UVShift", 2));
  // Alpha as specular means source x 1 + destination x source alpha: the colour is added in full,
  // and the alpha says how much of the background remains.
  EXPECT_EQ(BLEND_ONE, m->GetSrcBlend(0));
  EXPECT_EQ(BLEND_SRCALPHA, m->GetDstBlend(0));
  EXPECT_EQ(m->GetEffect()->GetEffect()->GetTechniqueByName("TexturedMaterialUVShift"),
            m->GetEffect()->GetEffect()->GetCurrentTechnique());

  // Render states through the context, in the material's order.
  m->SetCullMode(CULL_CCW, 0);
  m->SetSrcBlend(BLEND_DESTCOLOR, 0x11223344u, 0);
  CRenderDeviceStateContext context(device_);
  // Begins the material by hand instead of through Draw, so that the states can be read while it
  // is active, before EndMaterial.
  ASSERT_EQ(1, m->BeginMaterial(context));
  EXPECT_EQ(uintptr_t(CULL_CCW), device_->GetCurrentRenderStateValue(RS_CULLMODE));
  EXPECT_EQ(1u, device_->GetCurrentRenderStateValue(RS_ALPHABLENDENABLE));
  EXPECT_EQ(uintptr_t(BLEND_DESTCOLOR), device_->GetCurrentRenderStateValue(RS_SRCBLEND));
  // Only the source blend was set by hand. The destination still has the SRCALPHA that came with
  // alpha as specular, and that mode, though still on, does not overwrite the source blend chosen
  // above.
  EXPECT_EQ(uintptr_t(BLEND_SRCALPHA), device_->GetCurrentRenderStateValue(RS_DESTBLEND));
  EXPECT_EQ(0x11223344u, device_->GetCurrentRenderStateValue(RS_BLENDFACTOR));
  m->EndMaterial(context);
  m->Release();
}

TEST_F(MaterialFamily, UnknownTechniqueStillDrawsAndCopiesKeepTheTargetsCullMode) {
  auto* a = MakeLoaded<CGenericEffectMaterial>(ClassId::CGenericEffectMaterial, "Generic.fxobj");
  auto* b = Make<CGenericEffectMaterial>(ClassId::CGenericEffectMaterial);
  EXPECT_EQ(1, Draw(*a));  // the empty name matches nothing: the effect's current technique
  // A handle of 0 means that no technique of the selected name was found.
  EXPECT_EQ(0u, a->GetTechniqueHandle());
  a->SetCullMode(CULL_CCW, 0);
  a->SetDiffuse(GColor(1, 2, 3, 4), 0);
  a->SetAlphaAsSpecular(true);
  a->SelectTechniqueByName(TString<char>("Material"));
  // The argument is the target: a is copied into b. Diffuse, effect, technique name and
  // configuration id go across, while the cull mode and the alpha-as-specular switch of b stay as
  // they were.
  ASSERT_TRUE(a->Copy(*b));
  EXPECT_EQ(CULL_NONE, b->GetCullMode(0));
  EXPECT_FALSE(b->GetAlphaAsSpecular());
  EXPECT_EQ(GColor(1, 2, 3, 4), b->GetDiffuse(0));
  EXPECT_EQ(a->GetEffect(), b->GetEffect());
  EXPECT_STREQ("Material", b->GetSelectedTechnique().c_str());
  EXPECT_EQ(a->GetCfgID(), b->GetCfgID());
  a->Release();
  EXPECT_EQ(1, Draw(*b));  // the copy holds its own reference to the effect
  b->Release();
}

TEST_F(MaterialFamily, DirectionalLightsOfTheDevice) {
  auto* m = MakeLoaded<CGenericLightingEffectMaterial>(ClassId::CGenericLightingEffectMaterial,
                                                       "GenericLighting.fxobj");
  const GMatrix down = LightMatrix({0, -2, 0}, {5, 5, 5});
  // The axis has length 3 on purpose: (1, 0, 0) can arrive in the effect only if it is normalised.
  const GMatrix side = LightMatrix({3, 0, 0}, {0, 0, 0});
  MaterialTestLight off(ClassId::CDirectionalLight, GColor(0, 255, 0, 255), 1.0f, down, false);
  MaterialTestLight red(ClassId::CDirectionalLight, GColor(255, 0, 0, 255), 0.5f, side);
  // These two ids differ from that of the directional light, which is enough to make the material
  // pass over them. Their blue must not turn up in any element.
  MaterialTestLight point(0x1111u, GColor(0, 0, 255, 255), 1.0f, down);
  MaterialTestLight spot(0x2222u, GColor(0, 0, 255, 255), 1.0f, down);
  struct Case {
    const char* name;
    std::vector<IRenderLight*> lights;
    std::vector<int32_t> enable;
    // 99 stands for no red light, and the colour and direction checks are then left out.
    unsigned element;  // where the red light lands
  };
  // A disabled directional light still uses up an element, so red lands in 1 behind it. Lights of
  // other kinds use up none, so red, third on the device, lands in 0. Of five lights the first
  // four are taken, which makes 3 the last element.
  const std::vector<Case> cases = {
      {"none", {}, {0, 0, 0, 0}, 99},
      {"first disabled", {&off, &red}, {0, 1, 0, 0}, 1},
      {"other kinds skipped", {&point, &spot, &red}, {1, 0, 0, 0}, 0},
      {"at most four", {&red, &red, &red, &red, &red}, {1, 1, 1, 1}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->SetLightsNum(static_cast<unsigned>(c.lights.size()));
    for (unsigned i = 0; i < c.lights.size(); ++i) device_->SetLight(i, c.lights[i]);
    Draw(*m);
    // All four switches are compared, because the material is reused: one left on by the case
    // before would show up here.
    EXPECT_EQ(c.enable, Ints(m->GetEffect(), "bLightEnable", 4));
    if (c.element == 99) continue;
    // The intensity is not applied; the direction is the normalised z axis.
    std::vector<float> colours = Vectors(m->GetEffect(), "v4LightColor", c.element + 1);
    // Reads the elements up to and including the red light's, so its values are the last four
    // floats: for element 3, floats 12 to 15 of 16. The direction is the one the light shines
    // along, not reversed as it is for the lit particles.
    std::vector<float> dirs = Vectors(m->GetEffect(), "v3LightDirection", c.element + 1);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), std::vector<float>(colours.end() - 4, colours.end()));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0}), std::vector<float>(dirs.end() - 4, dirs.end()));
  }
  device_->SetLightsNum(0);  // the lights leave scope
  m->Release();
}

TEST_F(MaterialFamily, SkinningSendsThePaletteOnlyWhenThereIsOne) {
  auto* m = MakeLoaded<CSkinningLightingEffectMaterial>(ClassId::CSkinningLightingEffectMaterial,
                                                        "SkinningLighting.fxobj");
  m->SelectTechniqueByName(TString<char>("VertexColor"));
  EXPECT_EQ(1, Draw(*m));  // no palette on the device: nothing read, nothing sent
  EXPECT_TRUE(m->GetVertexColorTechnique());
  // An identity matrix would have 1 here, so 0 shows that not even a default palette was sent.
  EXPECT_EQ(0.0f, Matrix(m->GetEffect(), "g_aSkinMatrixPalette", 0)(0, 0));
  CGrowableArray<GMatrix> palette;
  // Each matrix carries its own index in the translation row, so that the one that reaches a given
  // element can be recognised.
  for (int i = 0; i < 70; ++i) {
    GMatrix mat(IdentityFlag);
    mat(3, 1) = static_cast<float>(i);
    palette.push_back(mat);
  }
  device_->SetSkinMatrixPalette(&palette);
  EXPECT_EQ(1, Draw(*m));  // cut at the 57 the effect holds
  // The 57 matrices held are elements 0 to 56. The last of them must be number 56 of the palette,
  // and numbers 57 to 69 are dropped.
  EXPECT_EQ(56.0f, Matrix(m->GetEffect(), "g_aSkinMatrixPalette", 56)(3, 1));
  device_->SetSkinMatrixPalette(nullptr);
  m->Release();
}

TEST_F(MaterialFamily, SphereEnvironmentKeepsTwoSetsAndIgnoresOtherSlots) {
  auto* m = MakeLoaded<CSphereEnvEffectMaterial>(ClassId::CSphereEnvEffectMaterial, "SphereEnv.fxobj");
  effect_test::FakeTexture diffuse, env;
  m->SetTexture(&diffuse, 0);
  m->SetTexture(&env, 1);
  // Slots other than 0 and 1 are ignored without taking a reference. Were this one kept, the count
  // checked below would be 3: the test's own, slot 0 and slot 2.
  m->SetTexture(&diffuse, 2);
  m->SetAmbient(GColor(255, 0, 0, 255), 1);
  // Set 5 does not exist. The call must not spill into a valid set, so set 0 stays white and set 1
  // stays red.
  m->SetAmbient(GColor(0, 0, 255, 255), 5);
  m->SetEnvIntensity(0.5f);
  m->SelectTechniqueByName(TString<char>("TexturedVertexColor"));
  EXPECT_EQ(&env, m->GetTexture(1));
  EXPECT_EQ(nullptr, m->GetTexture(2));
  EXPECT_EQ(GColor(0xFFFFFFFFu), m->GetAmbient(0));
  EXPECT_EQ(2, diffuse.GetRefCounter());
  EXPECT_EQ(1, Draw(*m));
  EXPECT_TRUE(m->GetVertexColorTechnique());
  EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), Vectors(m->GetEffect(), "v4MaterialAmbient1", 1));
  EXPECT_EQ(0.5f, Floats(m->GetEffect(), "fEnvIntensity", 1)[0]);
  m->Release();
  // The material has given back its references. The fakes live on the stack, so nothing may still
  // hold them when the test returns.
  EXPECT_EQ(1, diffuse.GetRefCounter());
  EXPECT_EQ(1, env.GetRefCounter());
}

TEST_F(MaterialFamily, DualPassBlendFollowsTheTechniqueAndScrollsOnlyWithItsTexture) {
  struct Case {
    const char* technique;
    eBlendFactor src, dst;
  };
  // The blend is not set by the test but follows from the technique: the vertex-colour one mixes
  // by alpha, the material one adds in full over a background scaled by alpha.
  for (const Case& c : {Case{"TexturedVertexColorUVShift", BLEND_SRCALPHA, BLEND_INVSRCALPHA},
                        Case{"TexturedMaterial", BLEND_ONE, BLEND_SRCALPHA}}) {
    SCOPED_TRACE(c.technique);
    auto* m = MakeLoaded<CDualPassEffectMaterial>(ClassId::CDualPassEffectMaterial, "Dualpass.fxobj");
    effect_test::FakeTexture texture;
    m->SetTexture(&texture);  // slot 0 only
    m->SetUVShift(0.25f, 0.5f, 0);
    m->SelectTechniqueByName(TString<char>(c.technique));
    EXPECT_EQ(1, Draw(*m));
    EXPECT_EQ(c.src, m->GetSrcBlend(0));
    EXPECT_EQ(c.dst, m->GetDstBlend(0));
    // The shift is set, but with slot 1 empty it is not sent, whichever technique is selected.
    EXPECT_EQ((std::vector<float>{0, 0}), Floats(m->GetEffect(), "v2UVShift", 2));
    m->SetTexture(&texture, 1);
    Draw(*m);
    // With slot 1 filled, the technique decides. Time animation is not switched on, so the shift
    // arrives as it was set, (0.25, 0.5), and no pinned clock is needed.
    const bool scrolls = std::string(c.technique).find("UVShift") != std::string::npos;
    const std::vector<float> expected = scrolls ? std::vector<float>{0.25f, 0.5f} : std::vector<float>{0, 0};
    EXPECT_EQ(expected, Floats(m->GetEffect(), "v2UVShift", 2));
    m->Release();
  }
}

TEST_F(MaterialFamily, HeatDistortionHalfPixelAndCopy) {
  auto* m = Make<CHeatDistorsionEffectMaterial>(ClassId::CHeatDistorsionEffectMaterial);
  ASSERT_TRUE(m->LoadEffect(TString<char>("HeatDistortion.fxobj")));
  m->SetStrenght(0.25f);
  // Without a scene colour texture the half pixel stays as it was.
  EXPECT_EQ(1, Draw(*m));
  EXPECT_EQ((std::vector<float>{0, 0}), Floats(m->GetEffect(), "vHalfPixelInTexel", 2));
  EXPECT_EQ(0.25f, Floats(m->GetEffect(), "fStrenght", 1)[0]);
  // Nothing in this test sets a time; 0.8 is what the effect holds in that case.
  EXPECT_EQ(0.8f, Floats(m->GetEffect(), "fTime", 1)[0]);
  // Width and height differ, so exchanging them would show. Half a pixel is 0.5 / 1280 =
  // 0.000390625 across and 0.5 / 720, about 0.000694, down.
  ITexture* scene = Texture(1280, 720);
  m->SetSceneColorTexture(scene);
  EXPECT_EQ(1, Draw(*m));
  EXPECT_EQ((std::vector<float>{0.5f / 1280, 0.5f / 720}), Floats(m->GetEffect(), "vHalfPixelInTexel", 2));
  auto* copy = Make<CHeatDistorsionEffectMaterial>(ClassId::CHeatDistorsionEffectMaterial);
  ASSERT_TRUE(m->Copy(*copy));
  // Unlike the generic material, this one copies neither its strength nor its effect. The copy has
  // the default 0.005 instead of 0.25, and must load an effect of its own before it can draw.
  EXPECT_EQ(0.005f, copy->GetStrenght());
  EXPECT_EQ(nullptr, copy->GetEffect());
  EXPECT_EQ(m->GetCfgID(), copy->GetCfgID());
  copy->Release();
  m->Release();
  scene->Release();
}

TEST_F(MaterialFamily, ParticlesDrawInBatchesOf64) {
  for (uint32_t id : {ClassId::CParticleEffectMaterial, ClassId::CNGParticleEffectMaterial}) {
    SCOPED_TRACE(id);
    // Both particle classes are driven through their common base, so the batching rules hold for
    // the two alike.
    auto* m = Make<CParticleMaterialCore>(id);
    ASSERT_TRUE(m->LoadEffect(TString<char>(id == ClassId::CParticleEffectMaterial ? "GenericParticle.fxobj"
                                                                                     : "NGParticle.fxobj"),
                              eCreateEffectMode_Shared));
    std::vector<GVector4> positions(130);
    // The x of an entry is its index, which shows where in the array a batch was taken from.
    for (unsigned i = 0; i < positions.size(); ++i) positions[i] = GVector4(float(i), 0, 0, 1);
    m->SetPositionPalette(positions.data());
    m->SetScalePalette(positions.data());
    m->SetColorPalette(positions.data());
    struct Case {
      unsigned count;
      int passes;
    };
    // The pass count is the particle count divided by 64 and rounded up: 64 fills one batch
    // exactly, 65 needs a second, and 130 makes 64 + 64 + 2.
    for (const Case& c : {Case{0, 0}, Case{64, 1}, Case{65, 2}, Case{130, 3}}) {
      m->SetNumberOfPalette(c.count);
      EXPECT_EQ(c.passes, Draw(*m)) << c.count;
    }
    // Nothing was begun for 0 particles: the effect can begin at once.
    m->SetNumberOfPalette(0);
    CRenderDeviceStateContext context(device_);
    EXPECT_EQ(0, m->BeginMaterial(context));
    m->EndMaterial(context);
    uint32_t passes = 0;
    EXPECT_EQ(pl::gfx::kOk, m->GetEffect()->GetEffect()->Begin(&passes, 0));
    m->GetEffect()->GetEffect()->End();

    // Pass 2 of 130 particles: entries 128 and 129, then zeros (never read
    // past the particle count).
    m->SetNumberOfPalette(130);
    ASSERT_EQ(3, m->BeginMaterial(context));
    const unsigned pass = 2;
    // BeginPass sends the slice for its pass, starting at pass x 64, here 128. The palette can
    // therefore be read back only after this call.
    ASSERT_TRUE(m->BeginPass(pass, context));
    std::vector<float> batch = Vectors(m->GetEffect(), "ParticleWorldPositionPalette", 3);
    EXPECT_EQ((std::vector<float>{128, 0, 0, 1, 129, 0, 0, 1, 0, 0, 0, 0}), batch);
    m->EndPass();
    m->EndMaterial(context);

    effect_test::FakeTexture texture;
    // Slot 3 is not kept by either class: no texture comes back from it, and the count stays at
    // the test's own reference.
    m->SetTexture(&texture, 3);
    EXPECT_EQ(nullptr, m->GetTexture(3));
    EXPECT_EQ(1, texture.GetRefCounter());
    m->Release();
  }
}

// A camera turned 0.7 rad about the vertical axis, 10 units back.
GMatrix TurnedView() {
  GMatrix view(IdentityFlag);
  const float c = std::cos(0.7f), s = std::sin(0.7f);
  view(0, 0) = c;
  view(0, 2) = -s;
  view(2, 0) = s;
  view(2, 2) = c;
  // Vectors are rows, so the translation sits in row 3. The world's origin ends up at z = 10 in
  // front of the camera.
  view(3, 2) = 10.0f;
  return view;
}

// The generic particles turn the world's axes to the camera; the
// volumetric particles take the device's world as it is.
TEST_F(MaterialFamily, OnlyTheGenericParticlesFaceTheWorldToTheCamera) {
  const GMatrix view = TurnedView();
  GMatrix world(IdentityFlag);
  world(0, 0) = 2.0f;  // a scaled and moved system
  world.SetTranslation(GVector3(1, 2, 3));
  device_->SetTransform(TRANSFORM_VIEW, view);
  device_->SetTransform(TRANSFORM_WORLD, world);
  // For the generic particles the expected world comes from CameraFacingWorld itself. This test
  // shows that the material sends that result; whether the result faces the camera is left to the
  // ParticleWorld test below.
  const struct {
    uint32_t id;
    const char* file;
    GMatrix expected;
  } cases[] = {{ClassId::CParticleEffectMaterial, "GenericParticle.fxobj", CParticleMaterialCore::CameraFacingWorld(world, view)},
               {ClassId::CNGParticleEffectMaterial, "NGParticle.fxobj", world}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    auto* m = Make<CParticleMaterialCore>(k.id);
    ASSERT_TRUE(m->LoadEffect(TString<char>(k.file), eCreateEffectMode_Shared));
    // One entry is enough for a count of 1, and the same array serves as position, scale and
    // colour because only the matrices are looked at.
    GVector4 palette[1] = {GVector4(0, 0, 0, 1)};
    m->SetPositionPalette(palette);
    m->SetScalePalette(palette);
    m->SetColorPalette(palette);
    m->SetNumberOfPalette(1);
    CRenderDeviceStateContext context(device_);
    ASSERT_EQ(1, m->BeginMaterial(context));
    // The matrices are sent by BeginMaterial, so they can be read before a pass has begun.
    const GMatrix sentWorld = Matrix(m->GetEffect(), "g_mWorld");
    const GMatrix sentWorldView = Matrix(m->GetEffect(), "g_mWorldView");
    // Row vectors are multiplied from the left, so the world comes first and the view second.
    const GMatrix expectedWorldView = k.expected * view;
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col) {
        EXPECT_NEAR(k.expected(r, col), sentWorld(r, col), 1e-5f) << r << "," << col;
        // The product adds up several rounded terms, among them the distance of 10, so it gets a
        // wider tolerance than the world matrix.
        EXPECT_NEAR(expectedWorldView(r, col), sentWorldView(r, col), 1e-4f) << r << "," << col;
      }
    m->EndMaterial(context);
    m->Release();
  }
}

// CameraFacingWorld is static and works on the two matrices alone, so no device or fixture is
// needed.
TEST(ParticleWorld, TheSystemsAxesFaceTheCamera) {
  const GMatrix view = TurnedView();
  GMatrix world(IdentityFlag);
  world.SetTranslation(GVector3(1, 2, 3));
  const GMatrix facing = CParticleMaterialCore::CameraFacingWorld(world, view) * view;
  // Once the view is applied, the system's axes must be those of the camera, which makes the upper
  // 3 x 3 part the identity. Row 3 is left out, since it holds the position, which the view does
  // move.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r == k ? 1.0f : 0.0f, facing(r, k), 1e-5f) << r << "," << k;
  // The system keeps its place.
  EXPECT_EQ(GVector3(1, 2, 3).x, CParticleMaterialCore::CameraFacingWorld(world, view)(3, 0));
}

}  // namespace
}  // namespace ORV
