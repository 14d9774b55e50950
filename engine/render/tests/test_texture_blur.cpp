// The texture blur: its techniques, the work texture it keeps, the passes
// it runs per face, and what it does without its effect.
#include <gmock/gmock.h>

#include "RenderFiles.h"
#include "RenderTestSupport.h"
#include "engine/render/DX9CubeTexture.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/TextureUtils.h"
#include "orv/ClassIds.h"
#include "test_effect_support.h"

namespace ORV {
namespace {

// Runs the blur on a recording device and judges it by the number of Draw calls and by the work
// texture left behind, not by pixels. SetUp copies the compiled effect into a scratch folder and
// points the shared resource cache at it; TearDown puts the former folder back. The tests build
// their TextureUtils after the folder is set, because whether it has an effect depends on what the
// cache can load at that point. The Blur helper then opens a scene and a target context around the
// call, which the passes draw into.
class BlurTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    cache_ = CDX9ResourceCache::GetExistingInstance();
    ASSERT_NE(nullptr, cache_);
    // The cache is looked up, not owned by the fixture, so its folder is kept here before it is
    // replaced; otherwise the scratch path would stay set after the test.
    previousFolder_ = cache_->GetEffectWorkingDirectory();
    std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + "BLURRING.FXOBJ");
    ASSERT_FALSE(bytes.empty());
    folder_.Write("Media/Shaders/BLURRING.FXOBJ", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    cache_->SetEffectWorkingDirectory(TString<char>("Media/Shaders/"));
  }
  void TearDown() override {
    cache_->SetEffectWorkingDirectory(previousFolder_);
    RenderDeviceTest::TearDown();
  }
  ITexture* Target2d(unsigned size) {
    auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    // Direct3D 9 allows render targets in the default pool only. The caller gets the texture with
    // its reference and has to release it.
    EXPECT_EQ(TEXRESULT_SUCCESS, t->Initialize(size, size, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE,
                                               TEXMEMPOOL_DEFAULT, TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE));
    return t;
  }
  ITexture* TargetCube(unsigned size) {
    auto* t = static_cast<ICubeTexture*>(CTextureManager::Create(ClassId::CDX9CubeTexture));
    EXPECT_EQ(TEXRESULT_SUCCESS, t->Initialize(size, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT,
                                               TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE));
    return t;
  }
  size_t Blur(TextureUtils& utils, ITexture* t, const unsigned char (&faces)[6]) {
    device_->BeginScene("blur");
    CRenderDeviceTargetContext targets(device_);
    // Clearing after the target context exists and counting before it closes keeps setup and
    // teardown work out of the returned number.
    rec_->Clear();
    utils.Blur(&targets, t, eTextureBlur_5, 0xF, faces);
    const size_t draws = Calls("Draw").size();
    targets.CloseContext();
    device_->EndScene();
    return draws;
  }

  ScratchDataFolder folder_;
  CDX9ResourceCache* cache_ = nullptr;
  TString<char> previousFolder_;
};

TEST_F(BlurTest, TechniquesComeFromTheBlurEffect) {
  TextureUtils utils;
  ASSERT_TRUE(utils.HasEffect());
  pl::gfx::IEffect* effect = nullptr;
  EffectWrapper* wrapper = nullptr;
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Blurring.fx", &wrapper));
  effect = wrapper->GetEffect();
  // The last argument is the cube face in Direct3D order (+X, -X, +Y, -Y, +Z, -Z), so 5 selects
  // NEG_Z and 2 selects POS_Y.
  EXPECT_EQ(effect->GetTechniqueByName("Blur9_CUBE_NEG_Z"),
            utils.SelectTechniqueHandle(eTextureBlur_9, ClassId::CDX9CubeTexture, 5));
  EXPECT_EQ(effect->GetTechniqueByName("Blur5_CUBE_POS_Y"),
            utils.SelectTechniqueHandle(eTextureBlur_5, ClassId::CDX9CubeTexture, 2));
  EXPECT_EQ(effect->GetTechniqueByName("Blur9_2D"),
            utils.SelectTechniqueHandle(eTextureBlur_9, ClassId::CDX9Texture2d, 0));
  EXPECT_NE(0u, utils.SelectTechniqueHandle(eTextureBlur_5, ClassId::CDX9Texture2d, 0));
  ReleaseIfNotNull(wrapper);
}

TEST_F(BlurTest, PassesRunPerEnabledFaceAndTheWorkTextureFollowsTheTexture) {
  TextureUtils utils;
  ASSERT_TRUE(utils.HasEffect());
  ITexture* small = Target2d(128);
  const unsigned char first[6] = {1, 0, 0, 0, 0, 0};
  const unsigned char none[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(2u, Blur(utils, small, first));  // both passes, once
  ASSERT_NE(nullptr, utils.GetWorkTexture());
  EXPECT_EQ(128u, utils.GetWorkTexture()->GetWidth(0));
  // With no face enabled nothing is drawn, yet the work texture of the earlier call is kept.
  EXPECT_EQ(0u, Blur(utils, small, none));
  EXPECT_NE(nullptr, utils.GetWorkTexture());

  ITexture* large = Target2d(256);
  // Six flags are set but a 2d texture has one surface, so the count stays at two passes.
  EXPECT_EQ(2u, Blur(utils, large, TextureUtils::s_defaultAllFacesEnabled));
  EXPECT_EQ(256u, utils.GetWorkTexture()->GetWidth(0));

  ITexture* cube = TargetCube(256);
  // Six faces at two passes give 12 draws; the two enabled faces below give 4.
  EXPECT_EQ(12u, Blur(utils, cube, TextureUtils::s_defaultAllFacesEnabled));
  // The edge is still 256, so this shows that the work texture follows the class of the blurred
  // texture as well as its size.
  EXPECT_EQ(ClassId::CDX9CubeTexture, utils.GetWorkTexture()->GetClassId());
  const unsigned char two[6] = {0, 1, 0, 0, 1, 0};
  EXPECT_EQ(4u, Blur(utils, cube, two));

  // A copy holds references of its own: both can go.
  {
    TextureUtils copy;
    copy = utils;
    EXPECT_EQ(utils.GetWorkTexture(), copy.GetWorkTexture());
  }
  // Blurring again after the copy is gone would fail if the copy had released references it had
  // not taken.
  EXPECT_EQ(12u, Blur(utils, cube, TextureUtils::s_defaultAllFacesEnabled));
  small->Release();
  large->Release();
  cube->Release();
}

TEST_F(BlurTest, WithoutTheEffectBlurDoesNothing) {
  cache_->SetEffectWorkingDirectory(TString<char>("Nothing/"));
  TextureUtils utils;
  EXPECT_FALSE(utils.HasEffect());
  ITexture* t = Target2d(64);
  // The same face flags draw twice on a 2d texture when the effect is there, so the zero comes
  // from the missing effect.
  EXPECT_EQ(0u, Blur(utils, t, TextureUtils::s_defaultAllFacesEnabled));
  t->Release();
}

}  // namespace
}  // namespace ORV
