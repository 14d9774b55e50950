// The material base and manager, and the parameter-block effect material:
// creation by class id, configuration ids, the block and its resources,
// effect loading and reloading, techniques, and the per-draw upload.
#include <gtest/gtest.h>

#include <cmath>

#include "MaterialTestSupport.h"
#include "engine/render/GenericEffectMaterial.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/VertexBuffer.h"

namespace ORV {
namespace {

// The pass counts tell the techniques apart: a draw returns 1 for "Main" and 2 for "Second". No
// specular colour is declared, so the tests have a known parameter that this effect lacks. The
// arrays set the limits of the upload: four lights and 57 matrices.
const char* kNG = R"(effect 1;
float4 g_v4MaterialAmbient = {1, 0.5, 1, 1};
float4 g_v4MaterialDiffuse = {0.25, 0.5, 0.75, 1};
float g_fEnvMapReflectivity = 0.5;
float4x4 g_mWorld;
float4x4 g_mWorldViewProj;
float3 g_aV3LightDirection[4];
float3 g_aV3LightPosition[4];
float4 g_aV4LightColor[4];
bool g_aBLightEnable[4];
float4x4 g_aSkinMatrixPalette[57];
float g_fNumIndicesOfOneInstance;
float g_fTotalElapsedTime;
texture2D g_Pass0_Texture;
sampler2D g_Pass0_DiffuseTextureSampler = sampler_state { Texture = <g_Pass0_Texture>; };
technique Main < string RequiredVertexElements = "position normal"; > {
  pass P0 < string RequiredVertexElements = "position texcoord0"; > { VertexShader = VS; PixelShader = PS; }
}
technique Second { pass { VertexShader = VS; PixelShader = PS; } pass { VertexShader = VS; PixelShader = PS; } }
technique GenerateShadowmap { pass { VertexShader = VS; PixelShader = PS; } }
technique GenerateShadowmap_ColorKey { pass { VertexShader = VS; PixelShader = PS; } }
glsl vertex { in vec3 POSITION; void VS() { gl_Position = vec4(POSITION, 1.0) * g_mWorldViewProj; } }
glsl pixel { void PS() { pl_FragColor = g_v4MaterialDiffuse; } }
)";

// The next version of the effect: a new parameter, no technique "Second".
const char* kNGNext = R"(effect 1;
float4 g_v4MaterialDiffuse = {0, 0, 0, 1};
float g_fEnvMapReflectivity = 0.125;
float g_fEnvMapRelevance = 0.75;
technique First { pass { VertexShader = VS; PixelShader = PS; } }
glsl vertex { in vec3 POSITION; void VS() { gl_Position = vec4(POSITION, 1.0); } }
glsl pixel { void PS() { pl_FragColor = g_v4MaterialDiffuse; } }
)";

// Only the colour key technique's texture is missing.
const char* kNoPass0 = R"(effect 1;
float4 g_v4MaterialAmbient;
technique Main { pass { VertexShader = VS; PixelShader = PS; } }
technique GenerateShadowmap { pass { VertexShader = VS; PixelShader = PS; } }
technique GenerateShadowmap_ColorKey { pass { VertexShader = VS; PixelShader = PS; } }
glsl vertex { in vec3 POSITION; void VS() { gl_Position = vec4(POSITION, 1.0); } }
glsl pixel { void PS() { pl_FragColor = g_v4MaterialAmbient; } }
)";

TEST(MaterialManager, CreatesTheNineClassesByIdAndNothingElse) {
  RegisterMaterialClasses();
  struct Case {
    uint32_t id;
    eMaterialPipeline pipeline;
    const char* name;
  };
  const Case cases[] = {
      {ClassId::NGEffectMaterial, MATERIAL_PIPELINE_DEFAULT, "NGMaterial"},
      {ClassId::CGenericEffectMaterial, MATERIAL_PIPELINE_GENERIC, "UnknownMaterial"},
      {ClassId::CGenericLightingEffectMaterial, MATERIAL_PIPELINE_GENERIC, "UnknownMaterial"},
      {ClassId::CSkinningLightingEffectMaterial, MATERIAL_PIPELINE_GENERIC, "UnknownMaterial"},
      {ClassId::CSphereEnvEffectMaterial, MATERIAL_PIPELINE_GENERIC, "UnknownMaterial"},
      {ClassId::CDualPassEffectMaterial, MATERIAL_PIPELINE_GENERIC, "UnknownMaterial"},
      {ClassId::CHeatDistorsionEffectMaterial, MATERIAL_PIPELINE_DEFAULT, "HeatDistorsionMaterial"},
      {ClassId::CNGParticleEffectMaterial, MATERIAL_PIPELINE_PARTICLE, "UnknownMaterial"},
      {ClassId::CParticleEffectMaterial, MATERIAL_PIPELINE_PARTICLE, "UnknownMaterial"},
  };
  // Zero stands for "no material yet", so the first case has nothing to compare with. The check
  // needs the materials to be created one after the other, with no other material made in between.
  unsigned previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMaterial* m = CMaterialManager::Create(c.id, MATERIAL_PIPELINE_PARTICLE);  // the pipeline argument is unused
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(c.id, m->GetClassId());
    EXPECT_EQ(c.pipeline, m->GetPipelineType());
    EXPECT_STREQ(c.name, m->DebugGetName().c_str());
    // Creation gives the caller the only reference, so the Release at the end of the loop body is
    // enough to free the material.
    EXPECT_EQ(1, m->GetRefCounter());
    EXPECT_EQ(MATERIAL_FAILURE, m->CreateFromFile(TString<char>("a"), TString<char>("b")));
    // Consecutive materials take consecutive configuration ids.
    if (previous) {
      EXPECT_EQ(previous + 1, m->GetCfgID());
    }
    previous = m->GetCfgID();
    m->Release();
  }
  // The abstract base's id and an unknown id both give null, so callers must check the result of
  // Create.
  EXPECT_EQ(nullptr, CMaterialManager::Create(ClassId::CMaterial));
  EXPECT_EQ(nullptr, CMaterialManager::Create(0x12345678u));
}

TEST(MaterialBase, NamesAndCopiesKeepIdentity) {
  RegisterMaterialClasses();
  CMaterial* a = CMaterialManager::Create(ClassId::CHeatDistorsionEffectMaterial);
  CMaterial* b = CMaterialManager::Create(ClassId::CHeatDistorsionEffectMaterial);
  a->SetName("Tyre");
  const uint64_t hash = a->GetId().GetNameHash();
  // Setting the same name again must leave the hash as it was, because the hash is what identifies
  // the material where the text of the name is not kept.
  a->SetName("Tyre");
  EXPECT_EQ(hash, a->GetId().GetNameHash());
  EXPECT_NE(a->GetCfgID(), b->GetCfgID());
  // The argument is the destination: a is copied into b. Afterwards b has a's name and also a's
  // configuration id, so two separate objects can share an id and it cannot be used as a unique
  // key.
  EXPECT_TRUE(a->Copy(*b));
  EXPECT_EQ(a->GetCfgID(), b->GetCfgID());
  EXPECT_STREQ("Tyre", b->DebugGetName().c_str());
  a->Release();
  b->Release();
}

// Each test starts with a material that has no effect; Load gives it one. The effect is written
// under an upper-case stem and loaded by a mixed-case name, and a test can write the stem again to
// stand for a newer effect file.
class NGMaterial : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    WriteEffect("NGTEST", kNG);
    material_ = Make<NGEffectMaterial>(ClassId::NGEffectMaterial);
    ASSERT_NE(nullptr, material_);
  }
  void TearDown() override {
    // The material is released before the base fixture is torn down, the reverse of the order in
    // SetUp.
    ReleaseAndClear(material_);
    MaterialTest::TearDown();
  }
  // The default mode is a fresh load, which takes all values from the effect's defaults. Values
  // set earlier are kept by ReloadEffect instead.
  bool Load(const char* name = "NGTest.fxobj", int mode = eLoadEffectMode_Fresh) {
    return material_->LoadEffect(TString<char>(name), SInitEffectParams::DEFAULT, mode);
  }
  NGEffectMaterial* material_ = nullptr;
};

TEST_F(NGMaterial, LoadingReadsTheEffectsDefaultsAndPicksTheFirstTechnique) {
  // A failed load leaves the material without an effect but still usable: drawing it gives 0
  // passes, and the load that follows succeeds on the same object.
  EXPECT_FALSE(Load("Missing.fxobj"));
  EXPECT_EQ(nullptr, material_->GetEffect());
  EXPECT_EQ(0, Draw(*material_));  // no effect: nothing to draw

  ASSERT_TRUE(Load());
  EXPECT_STREQ("Main", material_->GetSelectedTechnique().c_str());
  EXPECT_NE(0u, material_->GetSelectedTechniqueHandle());
  // The shadow technique is looked up during the load, although "Main" is the one selected.
  EXPECT_NE(0u, material_->GetHandles().m_hShadowmapTechnique);
  // The channels are 0.25 * 255 = 63.75, 0.5 * 255 = 127.5 and 0.75 * 255 = 191.25. Rounding to
  // nearest would give 64 in the first, so reading a default and writing it back can shift it
  // slightly.
  EXPECT_EQ(GColor(63, 127, 191, 255), material_->GetDiffuse(0));  // 0.25 0.5 0.75 1, truncated
  EXPECT_FLOAT_EQ(0.5f, material_->GetEnvReflectivity());
  EXPECT_TRUE(material_->HasParam(IMP_v4MaterialAmbient));
  EXPECT_FALSE(material_->HasParam(IMP_v4MaterialSpecular));
  EXPECT_TRUE(material_->HasParam(EMP_aSkinMatrixPalette));
  EXPECT_TRUE(material_->HasResource(MR_Pass0_Texture));
  EXPECT_EQ(0u, material_->GetHandle(MR_Pass0_Texture));
  // Absence is marked by all bits set, not by zero: the line above shows that 0 is the handle of a
  // resource that does exist.
  EXPECT_EQ(0xFFFFFFFFu, material_->GetHandle(IMP_v4MaterialSpecular));
}

TEST_F(NGMaterial, ColoursAndValuesGoThroughTheTable) {
  ASSERT_TRUE(Load());
  material_->SetDiffuse(GColor(255, 128, 0, 64), 0);
  EXPECT_EQ(GColor(255, 128, 0, 64), material_->GetDiffuse(0));
  // The effect declares no specular colour: nothing is stored.
  material_->SetSpecular(GColor(1, 2, 3, 4), 0);
  // Setting an undeclared value is ignored without an error, and reading it gives zero. Code that
  // has to know whether a value was stored must ask HasParam first.
  EXPECT_EQ(GColor(0u), material_->GetSpecular(0));
  material_->SetSpecularIntensity(3.0f);
  EXPECT_EQ(0.0f, material_->GetSpecularIntensity());
  material_->SetEnvReflectivity(0.75f);
  EXPECT_EQ(0.75f, material_->GetEnvReflectivity());
  float value = 0.0f;
  const float sent = 2.5f;
  // Access by name takes the size in bytes, here 4 for one float, and reports an unknown name
  // through its result, where the typed setters stay silent.
  EXPECT_TRUE(material_->SetParamByName("g_fTotalElapsedTime", &sent, 4));
  EXPECT_TRUE(material_->GetParamByName("g_fTotalElapsedTime", &value, 4));
  EXPECT_EQ(2.5f, value);
  EXPECT_FALSE(material_->SetParamByName("g_fNothing", &sent, 4));
}

TEST_F(NGMaterial, ResourcesAreCountedAndBoundBySlot) {
  ASSERT_TRUE(Load());
  // This texture lives on the stack and starts with a count of 1. The material has to let go of it
  // before the test body ends, because TearDown releases the material only after the texture is
  // gone; clearing the slot at the end does this.
  effect_test::FakeTexture texture;
  EXPECT_TRUE(material_->SetResource(MR_Pass0_Texture, &texture));
  EXPECT_EQ(2, texture.GetRefCounter());
  // Setting the object already in the slot keeps it alive.
  EXPECT_TRUE(material_->SetResource(MR_Pass0_Texture, &texture));
  EXPECT_EQ(2, texture.GetRefCounter());
  EXPECT_EQ(&texture, material_->GetTexture(MR_Pass0_Texture));
  // The effect declares no such texture, so the call is refused and nothing is kept.
  EXPECT_FALSE(material_->SetResource(MR_Pass1_Texture, &texture));
  EXPECT_EQ(nullptr, material_->GetResource(MR_Pass1_Texture));
  // A slot index outside the table's slots is refused.
  EXPECT_FALSE(material_->SetResourceBySlot(1, &texture));
  EXPECT_TRUE(material_->SetResourceBySlot(0, nullptr));
  // Back at 1, which also shows that the two refused calls above took no reference.
  EXPECT_EQ(1, texture.GetRefCounter());
}

TEST_F(NGMaterial, ReloadKeepsValuesAndResourcesTheNewEffectShares) {
  ASSERT_TRUE(Load());
  material_->SelectTechniqueByName("Second");
  material_->SetDiffuse(GColor(10, 20, 30, 40), 0);
  material_->SetEnvReflectivity(0.25f);
  material_->SetCullMode(CULL_CCW, 0);
  EXPECT_EQ(2, Draw(*material_));

  // The file is replaced under the same name, so the reload reads the new text. The block changes
  // from ambient, diffuse and reflectivity, 4 + 4 + 1 = 9 units, to diffuse, reflectivity and
  // relevance, 4 + 1 + 1 = 6, so the old block cannot simply be kept.
  WriteEffect("NGTEST", kNGNext);
  ASSERT_TRUE(material_->ReloadEffect());
  // Values set before the reload win over the new defaults, which are black for the diffuse colour
  // and 0.125 for the reflectivity.
  EXPECT_EQ(GColor(10, 20, 30, 40), material_->GetDiffuse(0));
  EXPECT_EQ(0.25f, material_->GetEnvReflectivity());
  float relevance = 0.0f;
  ASSERT_TRUE(material_->GetParamByName("g_fEnvMapRelevance", &relevance, 4));
  EXPECT_EQ(0.75f, relevance);  // the new parameter starts at its default
  // The block is read as floats: 0 to 3 hold the diffuse colour, 4 the reflectivity and 5 the new
  // relevance.
  EXPECT_EQ(0.75f, reinterpret_cast<const float*>(material_->GetParamBlock().data())[5]);
  EXPECT_STREQ("First", material_->GetSelectedTechnique().c_str());  // "Second" is gone
  // The cull mode is state of the material and not an effect parameter, so the change of effect
  // leaves it alone.
  EXPECT_EQ(CULL_CCW, material_->GetCullMode(0));

  // A fresh load starts from the defaults.
  ASSERT_TRUE(Load("NGTest.fxobj", eLoadEffectMode_Fresh));
  EXPECT_EQ(GColor(0, 0, 0, 255), material_->GetDiffuse(0));
}

TEST_F(NGMaterial, ShadowMapGenerationSwitchesTechnique) {
  struct Generating : IRenderShadowmapManager {
    bool IsGeneratingShadowmap() const override { return true; }
    bool IsInitialized() const override { return true; }
  } generating;
  // With no manager set, the device still returns objects that can be called, so callers need no
  // null check here; they answer that no shadow map is being made and that there is no shadow
  // texture.
  EXPECT_FALSE(device_->GetShadowmapManager()->IsGeneratingShadowmap());
  EXPECT_EQ(nullptr, device_->GetPlanarShadowManager()->GetShadowTexture());
  ASSERT_TRUE(Load());
  pl::gfx::IEffect* fx = material_->GetEffect()->GetEffect();
  effect_test::FakeTexture texture;
  material_->SetResource(MR_Pass0_Texture, &texture);
  material_->EnableColorKeyShadowmapGeneration(true);
  // Switching the colour key on changes the stored handle at once, before any drawing. Whether
  // that technique is used is decided later, in BeginMaterial.
  EXPECT_EQ(fx->GetTechniqueByName("GenerateShadowmap_ColorKey"), material_->GetHandles().m_hShadowmapTechnique);

  device_->SetShadowmapManager(&generating);
  CRenderDeviceStateContext context(device_);
  EXPECT_EQ(1, material_->BeginMaterial(context));
  EXPECT_EQ(fx->GetTechniqueByName("GenerateShadowmap_ColorKey"), fx->GetCurrentTechnique());
  material_->EndMaterial(context);
  // Takes the local manager off the device before it goes out of scope. The next BeginMaterial is
  // back on "Main", so the choice is made anew at each begin and the selected technique was not
  // overwritten. Each begin is paired with an EndMaterial before the next.
  device_->SetShadowmapManager(nullptr);
  EXPECT_EQ(1, material_->BeginMaterial(context));
  EXPECT_EQ(fx->GetTechniqueByName("Main"), fx->GetCurrentTechnique());
  material_->EndMaterial(context);

  // Without a pass-0 texture slot the colour key falls back.
  WriteEffect("NOPASS0", kNoPass0);
  ASSERT_TRUE(Load("NoPass0.fxobj"));
  material_->EnableColorKeyShadowmapGeneration(true);
  // This effect does have the colour key technique, so finding it by name is not enough: the
  // material must also have the texture slot.
  EXPECT_EQ(material_->GetEffect()->GetEffect()->GetTechniqueByName("GenerateShadowmap"),
            material_->GetHandles().m_hShadowmapTechnique);
}

TEST_F(NGMaterial, RequiredVertexElementsOfBuffers) {
  ASSERT_TRUE(Load());
  // Technique "Main" needs position and normal, its pass also texcoord0
  // (which the technique's list then holds too); "Second" needs nothing.
  const SVertexElement posNormal[] = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                      {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                                      {0, DECLTYPE_UNUSED, DECLUSAGE_UNUSED, 0}};
  const SVertexElement uv[] = {{0, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}, {0, DECLTYPE_UNUSED, DECLUSAGE_UNUSED, 0}};
  const SVertexElement endOnly[] = {{0, DECLTYPE_UNUSED, DECLUSAGE_UNUSED, 0}};
  IVertexBuffer* a = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 3, posNormal, MEMPOOL_MANAGED);
  IVertexBuffer* b = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 3, uv, MEMPOOL_MANAGED);
  // A layout of no elements makes no device buffer, so the manager refuses
  // it; the description alone is all the requirement test reads.
  IVertexBuffer* empty = CreateVertexBuffer(ClassId::CDX9VertexBuffer);
  // The qualified name calls the base class's Init directly, without virtual dispatch, so only the
  // description is filled in and the derived class's own Init does not run.
  if (empty) empty->IVertexBuffer::Init(3, endOnly, MEMPOOL_MANAGED);
  ASSERT_TRUE(a && b && empty);
  CGrowableArray<IVertexBuffer*> one, two, none;
  // The list called "none" is not an empty list: it holds one buffer whose layout has no elements.
  one.push_back(a);
  two.push_back(a);
  two.push_back(b);
  none.push_back(empty);
  struct Case {
    const CGrowableArray<IVertexBuffer*>* buffers;
    unsigned technique, pass;
    bool all;
  };
  // Buffer a has position and normal. It fails for "Main" both as a whole and for pass 0, because
  // texcoord0 is missing; adding b supplies it. "Second" passes even with the empty layout: having
  // no list, it names no element that could be missing, although IsRequired answers true for such
  // a technique.
  const Case cases[] = {
      {&one, 0, kAllPasses, false}, {&one, 0, 0, false},          {&two, 0, kAllPasses, true},
      {&two, 0, 0, true},           {&two, kAnyTechnique, 0, true}, {&one, 1, kAllPasses, true},
      {&none, 0, kAllPasses, false}, {&none, 1, kAllPasses, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buffers->size() << " buffers, technique " << c.technique << " pass " << c.pass);
    EXPECT_EQ(c.all, material_->HasAllRequiredVElem(*c.buffers, c.technique, c.pass));
  }
  // One match is enough here: a has position, so it counts even though it lacks texcoord0.
  EXPECT_TRUE(material_->HasAnyRequiredVElem(a, 0, kAllPasses));
  EXPECT_FALSE(material_->HasAnyRequiredVElem(empty, 0, kAllPasses));
  a->Release();
  b->Release();
  empty->Release();
}

TEST_F(NGMaterial, UploadLightsAmbientPaletteAndInstancing) {
  ASSERT_TRUE(Load());
  const EffectWrapper* w = material_->GetEffect();

  // No light: the default direction (normalised), light 0 switched on and
  // the other three off (sending 1 for them would light with stale data).
  EXPECT_EQ(1, Draw(*material_));
  std::vector<float> dir = Vectors(w, "g_aV3LightDirection", 1);
  EXPECT_NEAR(0.0f, dir[0], 1e-6f);
  // The expected values are those of (0, 0.5, 1) divided by its length, the square root of 0.25 +
  // 1, which gives about 0.447 and 0.894.
  EXPECT_NEAR(0.5f / std::sqrt(1.25f), dir[1], 1e-6f);
  EXPECT_NEAR(1.0f / std::sqrt(1.25f), dir[2], 1e-6f);
  EXPECT_EQ((std::vector<int32_t>{1, 0, 0, 0}), Ints(w, "g_aBLightEnable", 4));
  EXPECT_EQ(3.0f, Floats(w, "g_fNumIndicesOfOneInstance", 1)[0]);

  // A point light as light 0: flag 0, white, placement from its matrix.
  MaterialTestLight point(0x1234u, GColor(255, 0, 0, 255), 0.5f, LightMatrix({0, 0, 2}, {1, 2, 3}));
  MaterialTestLight sun(ClassId::CDirectionalLight, GColor(255, 0, 0, 255), 0.5f, LightMatrix({0, -1, 0}, {0, 0, 0}));
  device_->SetLightsNum(1);
  device_->SetLight(0, &point);
  Draw(*material_);
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0}), Ints(w, "g_aBLightEnable", 4));
  EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), Vectors(w, "g_aV4LightColor", 1));
  EXPECT_EQ((std::vector<float>{0, 0, -1, 0}), Vectors(w, "g_aV3LightDirection", 1));
  EXPECT_EQ((std::vector<float>{1, 2, 3, 0}), Vectors(w, "g_aV3LightPosition", 1));
  // A directional light: its colour times the intensity.
  device_->SetLight(0, &sun);
  Draw(*material_);
  EXPECT_EQ((std::vector<int32_t>{1, 0, 0, 0}), Ints(w, "g_aBLightEnable", 4));
  // Red at intensity 0.5 gives (0.5, 0, 0), while alpha stays 1 and is not scaled. The direction
  // is reversed here too, from (0, -1, 0) to (0, 1, 0).
  EXPECT_EQ((std::vector<float>{0.5f, 0, 0, 1}), Vectors(w, "g_aV4LightColor", 1));
  EXPECT_EQ((std::vector<float>{0, 1, 0, 0}), Vectors(w, "g_aV3LightDirection", 1));
  device_->SetLightsNum(0);

  // The ambient colour (1, 0.5, 1, 1) under a global ambient of yellow.
  device_->SetGlobalAmbient(GColor(255, 255, 0, 255));
  material_->SetAmbient(GColor(255, 128, 255, 255), 0);
  Draw(*material_);
  // The two colours are multiplied channel by channel: green is 128/255 * 1, and blue is 1 * 0 =
  // 0, although the material's own blue is full.
  std::vector<float> ambient = Vectors(w, "g_v4MaterialAmbient", 1);
  EXPECT_FLOAT_EQ(1.0f, ambient[0]);
  EXPECT_FLOAT_EQ(128.0f / 255.0f, ambient[1]);
  EXPECT_FLOAT_EQ(0.0f, ambient[2]);
  EXPECT_FLOAT_EQ(1.0f, ambient[3]);

  // A palette of 60 matrices: the 57 the effect holds arrive.
  CGrowableArray<GMatrix> palette;
  // Each matrix carries its index in element (3, 0), so the checks can tell which one arrived
  // where. Index 56 is the last that fits; 57 to 59 are left out and the draw still succeeds.
  for (int i = 0; i < 60; ++i) {
    GMatrix m(IdentityFlag);
    m(3, 0) = static_cast<float>(i);
    palette.push_back(m);
  }
  device_->SetSkinMatrixPalette(&palette);
  EXPECT_EQ(1, Draw(*material_));
  EXPECT_EQ(0.0f, Matrix(w, "g_aSkinMatrixPalette", 0)(3, 0));
  EXPECT_EQ(56.0f, Matrix(w, "g_aSkinMatrixPalette", 56)(3, 0));
  // The device was given the address of a local array, so it is cleared before the array is
  // destroyed.
  device_->SetSkinMatrixPalette(nullptr);
}

TEST_F(NGMaterial, AnUnchangedDrawSendsOnlyTheMatrices) {
  ASSERT_TRUE(Load());
  // This first draw sends all values once. Without it the counted draw below would be the first,
  // and would show more than the two matrices.
  Draw(*material_);
  EffectWrapper* w = material_->GetEffect();
  pl::gfx::IEffect* inner = w->GetEffect();
  effect_test::CountingEffect counting(inner);
  w->SetEffect(&counting);  // same handles, every call noted
  // Returns the setter calls since the last time it was asked and clears the log, so each use
  // covers only the draws in between. SetTechnique is left out because it sends no parameter
  // value.
  auto sent = [&counting] {
    std::vector<std::string> values;
    for (const std::string& c : counting.calls)
      if (c.rfind("Set", 0) == 0 && c != "SetTechnique") values.push_back(c);
    counting.calls.clear();
    return values;
  };
  EXPECT_EQ(1, Draw(*material_));
  // g_mWorld and g_mWorldViewProj; every cached value is unchanged.
  EXPECT_EQ((std::vector<std::string>{"SetMatrix", "SetMatrix"}), sent());
  // A changed value goes out (and, the wrapper holding uncommitted changes,
  // the values after it in that draw); the next unchanged draw is quiet again.
  material_->SetDiffuse(GColor(1, 2, 3, 4), 0);
  Draw(*material_);
  std::vector<std::string> changed = sent();
  // Fatal on purpose, because front() on an empty vector is undefined.
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ("SetValue", changed.front());
  Draw(*material_);
  EXPECT_EQ((std::vector<std::string>{"SetMatrix", "SetMatrix"}), sent());
  // The counting effect is a local object, while the wrapper lives on until TearDown. The real
  // effect has to be put back before the test body ends.
  w->SetEffect(inner);
}

TEST_F(NGMaterial, CopySharesTheEffectAndTable) {
  ASSERT_TRUE(Load());
  material_->SetDiffuse(GColor(1, 2, 3, 4), 0);
  material_->SelectTechniqueByName("Second");
  NGEffectMaterial* copy = Make<NGEffectMaterial>(ClassId::NGEffectMaterial);
  ASSERT_TRUE(material_->Copy(*copy));
  EXPECT_EQ(material_->GetEffect(), copy->GetEffect());
  // The same pointer, not an equal table: both materials refer to one description, while the
  // colour set before the copy arrives in the copy as a value.
  EXPECT_EQ(material_->GetParamsInfo(), copy->GetParamsInfo());
  EXPECT_EQ(GColor(1, 2, 3, 4), copy->GetDiffuse(0));
  EXPECT_STREQ("Second", copy->GetSelectedTechnique().c_str());
  EXPECT_EQ(material_->GetCfgID(), copy->GetCfgID());
  // Copying onto itself must succeed and leave the effect in place; the last draw depends on it.
  EXPECT_TRUE(material_->Copy(*material_));
  EXPECT_EQ(2, Draw(*copy));
  // The copy goes first, and the original must still draw both passes of "Second". That only works
  // if the copy held its own references to the shared effect and table.
  copy->Release();
  EXPECT_EQ(2, Draw(*material_));
}

}  // namespace
}  // namespace ORV
