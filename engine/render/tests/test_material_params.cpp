// Material parameter tables: what an effect declares of the engine's known
// parameters, the block layout, and vertex-element requirements.
#include <gtest/gtest.h>

#include "MaterialTestSupport.h"
#include "engine/render/MaterialParamsInfo.h"

namespace ORV {
namespace {

// Mixes the three kinds of entry: values kept in the block, values supplied from outside, and
// textures. The first technique's list has a double space, upper case, a duplicate and unknown
// names; P0 adds a list of its own, P1 has none, and "Bare" declares nothing at all.
const char* kTwoParams = R"(effect 1;
float4 g_v4MaterialDiffuse = {1, 0, 0, 1};
float g_fEnvMapReflectivity = 0.5;
float4 g_v4AuxiliaryMapMultipliers;
float4x4 g_mWorld;
float4x4 g_aSkinMatrixPalette[57];
texture2D g_Pass1_Texture;
sampler2D DiffuseTextureSampler = sampler_state { Texture = <g_Pass1_Texture>; };
texture2D g_Pass3_Texture;
technique Main < string RequiredVertexElements = "position  NORMAL normal0 normal9 texcoord1 bogus"; > {
  pass P0 < string RequiredVertexElements = "color1"; > { VertexShader = VS; PixelShader = PS; }
  pass P1 { VertexShader = VS; PixelShader = PS; }
}
technique Bare { pass { VertexShader = VS; PixelShader = PS; } }
glsl vertex { in vec3 POSITION; void VS() { gl_Position = vec4(POSITION, 1.0); } }
glsl pixel { void PS() { pl_FragColor = vec4(1.0); } }
)";

class MaterialParams : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    WriteEffect("TWOPARAMS", kTwoParams);
    // If this fails, gtest skips the test body but still runs TearDown, which is why the release
    // there allows for a null effect.
    ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("TwoParams.fxobj", &effect_));
  }
  void TearDown() override {
    ReleaseIfNotNull(effect_);
    MaterialTest::TearDown();
  }
  EffectWrapper* effect_ = nullptr;
};

TEST_F(MaterialParams, InternalEntriesAreLaidOutInDescriptorOrder) {
  // The last argument is the version that decides which parameters are known. The caller owns the
  // table returned, and the entries found in it are only good until it is released.
  CMaterialParamsInfo* info = BuildMaterialParamsInfo(effect_, 4, 4, 1);
  ASSERT_NE(nullptr, info);
  // Version 1 has no auxiliary multipliers even though the effect declares them.
  ASSERT_EQ(2u, info->GetInternalParams().size());
  const CMaterialParamsInfo::Entry* diffuse = info->FindInternalParamInfo(IMP_v4MaterialDiffuse);
  const CMaterialParamsInfo::Entry* env = info->FindInternalParamInfo(IMP_fEnvMapReflectivity);
  ASSERT_TRUE(diffuse && env);
  EXPECT_EQ(1, diffuse->m_iId);
  EXPECT_EQ(0, diffuse->m_iPosition);
  EXPECT_EQ(16u, diffuse->m_uSize);
  EXPECT_EQ(30, env->m_iId);
  // Positions count units of 4 bytes, not bytes: the diffuse colour takes 16 / 4 = 4 units from 0,
  // so the next entry starts at 4. With one more float the block needs 4 + 1 = 5 units.
  EXPECT_EQ(4, env->m_iPosition);
  EXPECT_EQ(4u, env->m_uSize);
  EXPECT_EQ(5u, info->GetInternalParamsRequiredMemUnits(4));
  EXPECT_EQ(env, info->FindInternalParamInfoByPosition(4));
  EXPECT_EQ(nullptr, info->FindInternalParamInfo(IMP_v4MaterialAmbient));
  info->Release();

  // The effect's text has the reflectivity before the multipliers, yet the layout puts the
  // multipliers first: 0 to 3 diffuse, 4 to 7 multipliers, 8 reflectivity, 9 units in all. A
  // value's position thus depends on the version and must not be carried from one table to
  // another.
  info = BuildMaterialParamsInfo(effect_, 4, 4, 2);
  const CMaterialParamsInfo::Entry* aux = info->FindInternalParamInfo(IMP_v4AuxiliaryMapMultipliers);
  ASSERT_NE(nullptr, aux);
  EXPECT_EQ(4, aux->m_iPosition);  // descriptor 13 comes before the reflectivity
  EXPECT_EQ(8, info->FindInternalParamInfo(IMP_fEnvMapReflectivity)->m_iPosition);
  EXPECT_EQ(9u, info->GetInternalParamsRequiredMemUnits(4));
  info->Release();
}

TEST_F(MaterialParams, ExternalAndResourceEntriesTakeTheFirstDeclaredName) {
  CMaterialParamsInfo* info = BuildMaterialParamsInfo(effect_, 4, 4, 2);
  ASSERT_NE(nullptr, info);
  ASSERT_EQ(2u, info->GetExternalParams().size());
  // A position of -1 marks a value that has no place in the block. The palette's size covers the
  // whole array: 57 matrices of 64 bytes, 3648 in all.
  EXPECT_EQ(-1, info->FindExternalParamInfo(EMP_mWorld)->m_iPosition);
  EXPECT_EQ(64u * 57u, info->FindExternalParamInfo(EMP_aSkinMatrixPalette)->m_uSize);
  // The pass-1 texture is found by its own name, diffuse slot 9 by its
  // sampler's name; slots count up in descriptor order.
  ASSERT_EQ(3u, info->GetResources().size());
  // In the effect's text the sampler stands between the two textures, but it gets the last slot.
  EXPECT_EQ(0, info->FindResourceInfo(MR_Pass1_Texture)->m_iPosition);
  EXPECT_EQ(1, info->FindResourceInfo(MR_Pass3_Texture)->m_iPosition);
  EXPECT_EQ(2, info->FindResourceInfo(MR_DiffuseTexture)->m_iPosition);
  // The handle is that of the sampler parameter, not of the texture the sampler refers to.
  EXPECT_EQ(effect_->GetParamIndexByName("DiffuseTextureSampler"), info->FindResourceInfo(MR_DiffuseTexture)->m_hParam);
  EXPECT_EQ(nullptr, info->FindResourceInfo(MR_Pass0_Texture));
  EXPECT_EQ(3u, info->GetResourcesRequiredMemUnits(4));
  info->Release();
}

TEST(MaterialElementNames, TokensParseToUsageAndIndex) {
  struct Case {
    const char* name;
    bool known;
    uint8_t type, usage, index;
  };
  // A name without a number means index 0, except for "attr", which must have one, from 0 to 15.
  // Other limits depend on the usage, so "position7" is known but "color2" is not, and a leading
  // zero is refused.
  const Case cases[] = {
      {"position", true, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {"position7", true, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 7},
      {"normal", true, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},     {"normal0", true, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
      {"normal9", false, 0, 0, 0},                                {"psize3", true, DECLTYPE_FLOAT1, DECLUSAGE_PSIZE, 3},
      {"color", true, DECLTYPE_FLOAT4, DECLUSAGE_COLOR, 0},       {"color1", true, DECLTYPE_FLOAT4, DECLUSAGE_COLOR, 1},
      {"color2", false, 0, 0, 0},                                 {"texcoord", true, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0},
      {"blendindices2", true, DECLTYPE_FLOAT4, DECLUSAGE_BLENDINDICES, 2},
      {"attr15", true, DECLTYPE_FLOAT4, 9, 15},                   {"attr", false, 0, 0, 0},
      {"attr16", false, 0, 0, 0},                                 {"tangent07", false, 0, 0, 0},
      {"NORMAL", false, 0, 0, 0},  // the table is lower case; requirement strings are lowered first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SVertexElement e = CMaterialParamsInfo::ParseVertexElementName(c.name);
    // An unknown name comes back as the end element, so callers can test for it without a separate
    // result. Its other fields are then not compared.
    EXPECT_EQ(c.known, !e.IsEnd());
    if (!c.known) continue;
    EXPECT_EQ(c.type, e.type);
    EXPECT_EQ(c.usage, e.usage);
    EXPECT_EQ(c.index, e.usageIndex);
  }
}

TEST_F(MaterialParams, RequirementsOfTechniquesAndPasses) {
  CMaterialParamsInfo* info = BuildMaterialParamsInfo(effect_, 4, 4, 2);
  ASSERT_NE(nullptr, info);
  // "NORMAL" and "normal0" name one element; "normal9" and "bogus" nothing;
  // the pass's own element joins the technique's list.
  const CGrowableArray<SVertexElement>* main = info->GetRequiredVertexElements(0);
  ASSERT_NE(nullptr, main);
  // Position, normal and texcoord1 from the technique, and colour 1 from P0. A repeated name must
  // not be counted twice, or this would be 5.
  EXPECT_EQ(4u, main->size());
  const SVertexElement position{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0};
  const SVertexElement normal{0, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0};
  const SVertexElement colour1{0, DECLTYPE_FLOAT4, DECLUSAGE_COLOR, 1};
  const SVertexElement tangent{0, DECLTYPE_FLOAT4, DECLUSAGE_TANGENT, 0};
  struct Case {
    SVertexElement element;
    unsigned technique, pass;
    bool required;
  };
  // The pass's own list replaces the technique's when one pass is asked about, so position is not
  // required by pass 0 although the technique names it. Asking for all passes uses the technique's
  // joined list.
  const Case cases[] = {
      {colour1, 0, 0, true},   {position, 0, 0, false},  // pass 0 has its own list
      {position, 0, 1, true},  {tangent, 0, 1, false},   // pass 1 falls back to the technique's
      {tangent, 1, 0, true},                             // nothing declared: everything required
      {normal, 0, kAllPasses, true}, {tangent, 0, kAllPasses, false},
      {tangent, kAnyTechnique, 0, true},  // "Bare" requires everything; the pass is ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "usage " << int(c.element.usage) << " technique " << c.technique << " pass " << c.pass);
    EXPECT_EQ(c.required, info->IsRequired(c.element, c.technique, c.pass));
  }
  info->Release();

  // A table with no techniques requires nothing, which is the opposite of a technique that
  // declares no list.
  CMaterialParamsInfo* none = CMaterialParamsInfo::Create();
  EXPECT_FALSE(none->IsRequiredByAnyTechnique(position));
  EXPECT_EQ(0u, none->GetInternalParamsRequiredMemUnits(4));
  none->Release();
}

}  // namespace
}  // namespace ORV
