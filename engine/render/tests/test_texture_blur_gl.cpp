// The texture blur on the headless OpenGL device: a single bright texel of a
// 2d and of a cube render target spreads to its neighbours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HeadlessGLTest.h"
#include "RenderFiles.h"
#include "RenderTestSupport.h"
#include "StageShaders.h"
#include "engine/render/DX9CubeTexture.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/TextureUtils.h"
#include "orv/ClassIds.h"
#include "test_effect_support.h"

namespace ORV {
namespace {

// Blurs textures on a headless OpenGL device and checks the resulting pixels. Spot writes one
// white texel on black, Blur runs the passes inside a scene, and At reads single texels back for
// comparison by their green byte. SetUp stages the shader, opens the device and then points the
// resource cache at the staged folder; the test is skipped when no device can be opened. The edge
// length serves both the device and the textures, and the spot at (32, 32) relies on it being
// larger than 32.
constexpr unsigned kEdge = 64;

class GLBlurTest : public HeadlessGLTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(effect_test::StageShaders(folder_, {"BLURRING.FXOBJ"}));
    std::string reason;
    // The skip returns from SetUp at once, so the cache is not touched without a device.
    if (!OpenDevice(kEdge, kEdge, &reason)) GTEST_SKIP() << "no headless OpenGL: " << reason;
    CDX9ResourceCache::GetExistingInstance()->SetEffectWorkingDirectory(TString<char>("Media/Shaders/"));
  }
  // gtest runs this after a skipped SetUp too, so CloseDevice is also called when no device was
  // opened.
  void TearDown() override { CloseDevice(); }
  // Black everywhere but one white texel at (32, 32).
  static void Spot(ITexture* t, unsigned sub) {
    SLockedRect r{};
    ASSERT_EQ(TEXRESULT_SUCCESS, t->LockSurface(&r, TEXLOCK_READWRITE, 0, sub));
    for (unsigned y = 0; y < kEdge; ++y)
      for (unsigned x = 0; x < kEdge; ++x) {
        const uint32_t v = (x == 32 && y == 32) ? 0xFFFFFFFFu : 0xFF000000u;
        // Rows are found through the pitch, which may be larger than the 256 bytes that 64 texels
        // need.
        std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &v, 4);
      }
    t->UnlockSurface(0, sub);
  }
  static uint32_t At(ITexture* t, unsigned sub, unsigned x, unsigned y) {
    SLockedRect r{};
    // The value for a failed lock has the green byte 0xBE, so it cannot pass for black or for full
    // white.
    if (t->LockSurface(&r, TEXLOCK_READONLY, 0, sub) != TEXRESULT_SUCCESS) return 0xDEADBEEFu;
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, 4);
    t->UnlockSurface(0, sub);
    return v;
  }
  void Blur(TextureUtils& utils, ITexture* t) {
    device_->BeginScene("blur");
    CRenderDeviceTargetContext targets(device_);
    utils.Blur(&targets, t, eTextureBlur_5, 0xF, TextureUtils::s_defaultAllFacesEnabled);
    targets.CloseContext();
    device_->EndScene();
  }
  // In A8R8G8B8 green lies in bits 8 to 15: white gives 255, and opaque black gives 0 because
  // alpha is masked off.
  static unsigned Green(uint32_t v) { return (v >> 8) & 0xFF; }

  ScratchDataFolder folder_;
};

TEST_F(GLBlurTest, ABrightTexelSpreads) {
  TextureUtils utils;
  ASSERT_TRUE(utils.HasEffect());
  auto* flat = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS, flat->Initialize(kEdge, kEdge, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE,
                                                TEXMEMPOOL_DEFAULT, TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE));
  Spot(flat, 0);
  // Reading the spot back first shows that writing and reading work, so later differences come
  // from the blur.
  ASSERT_EQ(0xFFFFFFFFu, At(flat, 0, 32, 32));
  Blur(utils, flat);
  const unsigned centre = Green(At(flat, 0, 32, 32));
  EXPECT_LT(centre, 255u);
  EXPECT_GT(centre, 0u);
  EXPECT_GT(Green(At(flat, 0, 33, 32)), 0u);
  EXPECT_GT(Green(At(flat, 0, 32, 33)), 0u);
  // A diagonal neighbour shares neither row nor column with the spot, so a blur along one axis
  // alone would leave it black.
  EXPECT_GT(Green(At(flat, 0, 31, 31)), 0u);
  // This texel is 22 steps away on both axes and has to stay black, which bounds the spread.
  EXPECT_EQ(0u, Green(At(flat, 0, 10, 10)));
  flat->Release();

  auto* cube = static_cast<ICubeTexture*>(CTextureManager::Create(ClassId::CDX9CubeTexture));
  ASSERT_EQ(TEXRESULT_SUCCESS, cube->Initialize(kEdge, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT,
                                                TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE));
  for (unsigned face = 0; face < 6; ++face) Spot(cube, face);
  Blur(utils, cube);
  for (unsigned face = 0; face < 6; ++face) {
    EXPECT_LT(Green(At(cube, face, 32, 32)), 255u) << face;
    // Light in either neighbour is enough here, a looser check than for the 2d texture; the face
    // number is printed on failure.
    EXPECT_GT(Green(At(cube, face, 33, 32)) + Green(At(cube, face, 32, 33)), 0u) << face;
    EXPECT_EQ(0u, Green(At(cube, face, 10, 10))) << face;
  }
  cube->Release();
}

}  // namespace
}  // namespace ORV
