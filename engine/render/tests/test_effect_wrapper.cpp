// The effect wrapper's parameter table and value cache, and the shared
// effect parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/EffectWrapper.h"
#include "engine/render/SharedEffectParams.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"
#include "test_effect_support.h"

namespace ORV {
namespace {

using pl::gfx::FxHandle;
using pl::gfx::Result;

using effect_test::CountingEffect;

// Eight parameters of different sizes, so that the table's offsets have gaps to show. Technique A
// has two named passes and B one without a name, which can only be reached by its index.
const char* kParams = R"(effect 1;
float4 v4Colour;
float fScale;
bool bFlag;
float2 v2Shift;
float3 v3Dir[4];
float4x4 mWorld;
float4x4 aPalette[3];
texture DiffuseTexture;
technique A { pass P0 { } pass P1 { } }
technique B { pass { } }
)";

class WrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pl::gfx::PresentParams{}, &device_));
    ASSERT_EQ(pl::gfx::kOk, effect_test::MakeEffect(device_, kParams, &inner_));
    counting_ = new CountingEffect(inner_);
    // The effect has to be set before the table is built, because the table is read from it.
    wrapper_.SetEffect(counting_);
    wrapper_.BuildParamTable();
  }
  void TearDown() override {
    // The wrapper lets go first, while the counting effect still exists to take its calls. That
    // one goes next, since it forwards to inner_, and the device goes last.
    wrapper_.SetEffect(nullptr);
    delete counting_;
    pl::gfx::SafeRelease(inner_);
    pl::gfx::SafeRelease(device_);
  }
  // Gives the number of calls noted since the last time and starts again from zero, so each check
  // counts only what happened after the one before.
  size_t Sent() {
    size_t n = counting_->calls.size();
    counting_->calls.clear();
    return n;
  }
  HwHandle P(const char* name) { return wrapper_.GetParamIndexByName(name); }

  pl::gfx::IDevice* device_ = nullptr;
  pl::gfx::IEffect* inner_ = nullptr;
  CountingEffect* counting_ = nullptr;
  EffectWrapper wrapper_;
};

TEST_F(WrapperTest, TableFollowsTheEffectsParameterOrder) {
  ASSERT_EQ(8u, wrapper_.GetParamCount());
  // A handle is the parameter's index with kHwHandleBit set. The first parameter, index 0, thus
  // still has a handle other than 0, and plain 0 is free to mean "not found".
  EXPECT_EQ(kHwHandleBit | 0u, P("v4Colour"));
  EXPECT_EQ(kHwHandleBit | 7u, P("DiffuseTexture"));
  EXPECT_EQ(0u, P("NoSuchParameter"));
  // Each value starts at the next multiple of 16. fScale takes 16 to 20, so bFlag starts at 32;
  // v3Dir takes 4 x 12 = 48 bytes from 64, so mWorld starts at 112; aPalette takes 3 x 64 = 192
  // from 176, so the texture starts at 368. The texture's 8 bytes are one 64-bit pointer.
  struct Expect {
    const char* name;
    uint32_t offset, size;
  } expect[] = {{"v4Colour", 0, 16},   {"fScale", 16, 4},    {"bFlag", 32, 4},         {"v2Shift", 48, 8},
                {"v3Dir", 64, 48},     {"mWorld", 112, 64},  {"aPalette", 176, 192},   {"DiffuseTexture", 368, 8}};
  for (const Expect& e : expect) {
    const EffectWrapper::SFXParam* p = wrapper_.GetParam(P(e.name));
    ASSERT_NE(nullptr, p) << e.name;
    EXPECT_EQ(e.offset, p->m_uOffset) << e.name;
    EXPECT_EQ(e.size, p->m_uSize) << e.name;
  }
  EXPECT_FALSE(wrapper_.IsChanged());
  EXPECT_NE(0u, wrapper_.GetTechniqueByName("B"));
  EXPECT_NE(0u, wrapper_.GetPassByName(wrapper_.GetTechniqueByName("A"), "P1"));
}

TEST_F(WrapperTest, ValuesReachTheEffectOnlyWhenTheyChange) {
  const float v[4] = {1, 2, 3, 4};
  wrapper_.SetVector4Param(P("v4Colour"), v);
  EXPECT_EQ(1u, Sent());
  EXPECT_TRUE(wrapper_.IsChanged());
  // Until the changes are committed every value counts as changed.
  wrapper_.SetVector4Param(P("v4Colour"), v);
  EXPECT_EQ(1u, Sent());
  wrapper_.CommitChanges();
  EXPECT_FALSE(wrapper_.IsChanged());
  // Drops whatever the commit itself noted, so that the next count is about the vector alone.
  counting_->calls.clear();
  wrapper_.SetVector4Param(P("v4Colour"), v);
  EXPECT_EQ(0u, Sent());
  float out[4];
  inner_->GetVector(inner_->GetParameterByName(0, "v4Colour"), out);
  // Reads from the real effect, to show that the value arrived there and was not merely noted.
  EXPECT_EQ(3.0f, out[2]);

  // -0.0 equals 0.0; a NaN never equals itself.
  wrapper_.SetFloatParam(P("fScale"), 0.0f);
  EXPECT_EQ(0u, Sent());  // the cache starts with the effect's value, 0
  // The two zeros differ in their sign bit, so a comparison of bytes would send this one.
  wrapper_.SetFloatParam(P("fScale"), -0.0f);
  EXPECT_EQ(0u, Sent());
  wrapper_.SetFloatParam(P("fScale"), std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(1u, Sent());
  // Needed before the repeat: while a change is pending everything is sent, and the second NaN
  // would prove nothing.
  wrapper_.ClearChanged();
  wrapper_.SetFloatParam(P("fScale"), std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(1u, Sent());
  wrapper_.ClearChanged();

  // Booleans are normalised; a two-float vector compares eight bytes.
  wrapper_.SetBoolParam(P("bFlag"), true);
  wrapper_.ClearChanged();
  EXPECT_EQ(1u, Sent());
  wrapper_.SetBoolParam(P("bFlag"), true);
  // Never set before, but equal to the zeros the cache took from the effect, so it is not sent
  // either.
  wrapper_.SetVector2Param(P("v2Shift"), 0.0f, 0.0f);
  EXPECT_EQ(0u, Sent());
  // Only the second float differs. Comparing just the first four bytes would miss it.
  wrapper_.SetVector2Param(P("v2Shift"), 0.0f, 0.5f);
  EXPECT_EQ((std::vector<std::string>{"SetVector"}), counting_->calls);
  counting_->calls.clear();
  wrapper_.ClearChanged();

  // Arrays longer than 16 bytes are always sent; one three-float vector is
  // compared; single matrices always go straight to the effect.
  GMatrix palette[3];
  for (auto& m : palette) m = GMatrix::IDENTITY;
  wrapper_.SetMatrixArrayParam(P("aPalette"), palette, 3);
  wrapper_.ClearChanged();
  wrapper_.SetMatrixArrayParam(P("aPalette"), palette, 3);
  EXPECT_EQ((std::vector<std::string>{"SetMatrixArray", "SetMatrixArray"}), counting_->calls);
  counting_->calls.clear();
  wrapper_.ClearChanged();
  const GVector3 dirs[2] = {GVector3(0, 1, 0), GVector3(1, 0, 0)};
  wrapper_.SetVector3ArrayParam(P("v3Dir"), dirs, 1);
  wrapper_.ClearChanged();
  wrapper_.SetVector3ArrayParam(P("v3Dir"), dirs, 1);
  wrapper_.SetVector3ArrayParam(P("v3Dir"), dirs, 2);
  // Three calls, two sent: the first vector is new, its repeat of 12 bytes is equal, and two
  // vectors make 24 bytes, which is past the limit for comparing.
  EXPECT_EQ(2u, Sent());
  float back[8];
  inner_->GetVectorArray(inner_->GetParameterByName(0, "v3Dir"), back, 2);
  // The effect hands back four floats for each vector, so back[4] is the x of the second one, the
  // 1 of dirs[1].
  EXPECT_EQ(1.0f, back[4]);
  wrapper_.ClearChanged();
  wrapper_.SetMatrixParam(P("mWorld"), GMatrix::IDENTITY);
  EXPECT_TRUE(wrapper_.IsChanged());
  wrapper_.ClearChanged();
  wrapper_.SetMatrixParam(P("mWorld"), GMatrix::IDENTITY);
  // The same matrix twice, with the changes cleared in between, and both were sent.
  EXPECT_EQ(2u, Sent());
  // A parameter the effect lacks (index 0) is skipped.
  wrapper_.SetFloatParam(0, 1.0f);
  EXPECT_EQ(0u, Sent());
}

TEST_F(WrapperTest, TexturesCompareTheirWholePointer) {
  // Two addresses whose low words read as 0.0 and -0.0.
  auto* a = reinterpret_cast<pl::gfx::IBaseTexture*>(uintptr_t{0x7F0000000000});
  // The upper halves are equal and the lower ones are 0 and 0x80000000. Compared as floats the two
  // would pass for the same texture, and the second would never be sent.
  auto* b = reinterpret_cast<pl::gfx::IBaseTexture*>(uintptr_t{0x7F0080000000});
  // The addresses are never followed: the fakes only hand them on, and the counting effect doesn't
  // pass textures to the real one.
  effect_test::FakeTexture ta(a), tb(b);
  wrapper_.SetTextureParam(P("DiffuseTexture"), &ta);
  wrapper_.ClearChanged();
  wrapper_.SetTextureParam(P("DiffuseTexture"), &ta);
  EXPECT_EQ(1u, Sent());
  wrapper_.SetTextureParam(P("DiffuseTexture"), &tb);
  EXPECT_EQ(1u, Sent());
  wrapper_.ClearChanged();
  // Taking a texture away is a change like any other and has to reach the effect.
  wrapper_.SetTextureParam(P("DiffuseTexture"), nullptr);
  EXPECT_EQ(1u, Sent());
}

TEST_F(WrapperTest, TechniquesAndPassesByHandle) {
  FxHandle b = wrapper_.GetTechniqueByName("B");
  // The result is the technique's number of passes, 1 for B and 2 for A. A handle that is no
  // technique gives 0, and then there is nothing to end.
  EXPECT_EQ(1u, wrapper_.BeginTechnique(b));
  inner_->End();
  EXPECT_EQ(0u, wrapper_.BeginTechnique(inner_->GetParameterByName(0, "fScale")));  // not a technique
  FxHandle a = wrapper_.GetTechniqueByName("A");
  ASSERT_EQ(2u, wrapper_.BeginTechnique(a));
  counting_->calls.clear();
  wrapper_.BeginPassByHandle(wrapper_.GetPassByName(a, "P1"));
  // The wrapper turned the handle into the pass's index within the running technique.
  EXPECT_EQ((std::vector<std::string>{"BeginPass 1"}), counting_->calls);
  inner_->EndPass();
  counting_->calls.clear();
  wrapper_.BeginPassByHandle(inner_->GetPass(b, 0));  // a pass of another technique
  EXPECT_TRUE(counting_->calls.empty());
  inner_->End();
}

TEST(EffectReferences, NullPointersAreLeftAlone) {
  // A typed null pointer, which both helpers must accept and leave as it is.
  EffectWrapper* none = nullptr;
  ReleaseIfNotNull(none);
  AddRefIfNotNull(none);
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(0, SInitEffectParams::DEFAULT.m_iVariant);
  EXPECT_TRUE(SInitEffectParams() == SInitEffectParams::DEFAULT);
  EXPECT_FALSE(SInitEffectParams(2) == SInitEffectParams::DEFAULT);
}

// ---------------------------------------------------------------- shared parameters
std::vector<std::string>* g_setterLog;
// A setter is a plain function and can't carry a log of its own, so it writes through g_setterLog,
// which must be set before the first link is made. It reads four floats whatever count says, but
// logs only the first: "1 7 5 1" is index 1, user data 7, value 5, count 1.
void LogSetter(unsigned index, void* userData, void* value, unsigned count) {
  float f[4];
  std::memcpy(f, value, sizeof f);
  g_setterLog->push_back(std::to_string(index) + " " + std::to_string(reinterpret_cast<uintptr_t>(userData)) + " " +
                         std::to_string(static_cast<int>(f[0])) + " " + std::to_string(count));
}

TEST(SharedEffectParams, NamesAndDescriptors) {
  // The sampler's name and the texture's name lead to the same descriptor. The match must be
  // whole, so the shared beginning "g_DynRef" finds nothing.
  EXPECT_EQ(0, CSharedParamManager::FindParamDescIndex("g_DynRefSampler"));
  EXPECT_EQ(0, CSharedParamManager::FindParamDescIndex("g_DynRefTexture"));
  EXPECT_EQ(1, CSharedParamManager::FindParamDescIndex("g_v4NoShadingMaterialAmbient"));
  EXPECT_EQ(-1, CSharedParamManager::FindParamDescIndex("g_DynRef"));
  EXPECT_EQ(-1, CSharedParamManager::FindParam("NotShared"));
  EXPECT_EQ(2, CSharedParamManager::FindParam("g_xxxxxxxx"));
  EXPECT_EQ(2, CSharedParamManager::FindParamDescIndex(2u));
  EXPECT_EQ(-1, CSharedParamManager::FindParamDescIndex(7u));
  EXPECT_FALSE(CSharedParamManager::IsParamDescNameEqual("g_dynreftexture", 0));  // case-sensitive
  EXPECT_FALSE(CSharedParamManager::IsParamDescNameEqual("g_DynRefTexture", 3));

  CSharedParamManager m;
  std::vector<std::string> log;
  g_setterLog = &log;
  EXPECT_FALSE(m.HasShaderParamLink(1));
  m.SetShaderParamLink(1, reinterpret_cast<void*>(uintptr_t{7}), LogSetter);  // no value yet: nothing sent
  EXPECT_TRUE(m.HasShaderParamLink(1));
  EXPECT_TRUE(log.empty());
  const float ambient[4] = {5, 6, 7, 8};
  // The link exists already, so the value goes out at once, as the first line of the log.
  m.SetParamValue(1, ambient);
  // A value set before linking reaches the link made afterwards, whole.
  const float sky[4] = {9, 10, 11, 12};
  m.SetParamValue(2, sky);
  m.SetShaderParamLink(2, reinterpret_cast<void*>(uintptr_t{3}), LogSetter);
  // A reset sends each linked value again, in index order. That accounts for the last two lines
  // expected below.
  m.OnResetDevice(nullptr);
  EXPECT_EQ((std::vector<std::string>{"1 7 5 1", "2 3 9 1", "1 7 5 1", "2 3 9 1"}), log);
  const float* kept = static_cast<const float*>(m.GetParamValue(2));
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(12.0f, kept[3]);
  // Parameter 0 was never given a value, which reads as null and not as zeros.
  EXPECT_EQ(nullptr, m.GetParamValue(0));
  // A copy takes over the links as well as the values, all four floats of them.
  CSharedParamManager copy(m);
  EXPECT_TRUE(copy.HasShaderParamLink(2));
  EXPECT_EQ(12.0f, static_cast<const float*>(copy.GetParamValue(2))[3]);
}

}  // namespace
}  // namespace ORV
