// The sun flare drawn on the headless OpenGL device (llvmpipe): the world's
// flare object with its sprites, the sun straight ahead of the camera.
// The glow and the flares each light the middle of the view once the
// occlusion pass has seen the sun; with both switched off, or with the sun
// behind a wall, nothing is drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/AfterFXManager.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/renderlib/CKD_Flare.h"
#include "gamelib/renderlib/tests/CameraGLTest.h"
#include "orv/ClassIds.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace RenderLib {
namespace {

constexpr unsigned kW = 64, kH = 64;
constexpr uint32_t kDark = 0xFF202020u;

// The camera at the origin looking along +z, at the sun.
class FlareGLTest : public CameraGLTest {
 protected:
  FlareGLTest()
      : CameraGLTest(kW, kH, "FLARE.FXOBJ", ORV::GVector3(0, 0, 0), ORV::GVector3(0, 0, 1), ORV::GVector3(0, 1, 0)) {}
  void SetUp() override {
    ORV::RegisterAfterEffectClasses();
    CameraGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A white sprite.
    pl::gfx::Image image;
    pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, 8, 8, 1, 1);
    std::memset(image.At(0, 0).data.data(), 0xFF, image.At(0, 0).data.size());
    std::vector<uint8_t> tga;
    ASSERT_FALSE(pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Tga, &tga)));
    folder_.Write("sprite.tga", tga);
    picture_ = ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d);
    ASSERT_NE(nullptr, picture_);
    ASSERT_EQ(ORV::TEXRESULT_SUCCESS,
              static_cast<ORV::ITexture2d*>(picture_)->InitializeFromFile(
                  ORV::TString<char>("sprite.tga"), ORV::TString<char>(""), 0xFFFFFFFEu, ORV::TEXMEMPOOL_MANAGED, 0));
  }
  void TearDown() override {
    delete flare_;
    if (picture_) picture_->Release();
    CameraGLTest::TearDown();
  }
  // One frame as the flare section draws it: the occlusion pass (the sun
  // 10 m ahead, a wall at `wall` metres when given), the measured
  // visibility fetched, then the sprites. Given a pair, the frame draws
  // into its picture with its second target bound beside it, as the race
  // scene binds its depth copy beside the scene colour.
  void DrawFrame(bool glow, bool flares, float wall, ORV::ITexture* const* pair = nullptr) {
    flare_ = new CKD_MT_Flare;
    ASSERT_TRUE(flare_->AttachEffect());
    ASSERT_TRUE(flare_->AddSprites(picture_));
    EXPECT_FALSE(flare_->AddSprites(picture_)) << "the sprites are made once";
    CKD_Flare::SKD_Configuration c;
    c.SetDefaults();
    c.m_bGlowActive = glow;
    c.m_bFlaresActive = flares;
    c.m_vSunOffset = ORV::GVector3(0, 0, 10);
    flare_->SetParameters(c);
    flare_->SetSunPosition(ORV::GVector3(0, 0, 0));
    flare_->SetFrame(0.1f, true);
    flare_->SwapIndices();
    flare_->SynchronizeMT();
    CKD_Flare& side = flare_->RenderSide();
    ORV::AFX_EffectBased_Flare* fx = side.GetEffect();
    ASSERT_NE(nullptr, fx);
    ASSERT_EQ(ORV::RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(7, ORV::GColor(kDark), 1.0f, 0));
    ASSERT_TRUE(camera_->BeginCameraUpdate(device_));
    device_->BeginScene("flare");
    ORV::CRenderDeviceTargetContext targets(device_);
    if (pair) {
      targets.SetRenderTarget(pair, 2, nullptr, 0);
      // Both dark: the copy's one value stands for the depth the scene
      // left there.
      ASSERT_EQ(ORV::RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(1, ORV::GColor(kDark), 1.0f, 0));
    }
    if (wall > 0.0f) {
      // The wall's depth alone: a clear of the depth to where it stands.
      ASSERT_EQ(ORV::RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(2, ORV::GColor(kDark), 0.5f, 0));
    }
    ASSERT_TRUE(fx->Initialize(device_, false));
    side.Apply();
    fx->RenderOcclusion(device_, side.m_fFrameTime, side.m_bOcclusion);
    fx->CheckOcclusion(side.m_fFrameTime, true);
    flare_->Render(device_, camera_);
    targets.CloseContext();
    device_->EndScene();
    camera_->EndCameraUpdate();
  }

  ORV::ITexture* picture_ = nullptr;
  CKD_MT_Flare* flare_ = nullptr;
};

TEST_F(FlareGLTest, TheGlowAndTheFlaresShowOnlyWhenSwitchedOnAndInView) {
  const struct {
    bool glow, flares;
    float wall;
    bool lit;
  } cases[] = {{true, false, 0.0f, true}, {false, true, 0.0f, true}, {false, false, 0.0f, false},
               {true, true, 2.0f, false}};
  for (const auto& c : cases) {
    DrawFrame(c.glow, c.flares, c.wall);
    const uint32_t centre = Pixel(kW / 2, kH / 2);
    if (c.lit)
      EXPECT_GT(centre & 0xFFu, kDark & 0xFFu) << c.glow << c.flares << std::hex << " " << centre;
    else
      EXPECT_EQ(kDark, centre) << c.glow << c.flares << " wall " << c.wall;
    delete flare_;
    flare_ = nullptr;
  }
}

// The occlusion pass draws its quad at the sun with the colour masked, the
// sprites draw the glow and flares: neither writes depth, so the depth copy
// bound beside the picture (which the fog and motion blur read after them)
// keeps what the scene left there. A copy written there turned the sky
// round the sun into light blocks once those passes read it.
TEST_F(FlareGLTest, TheFlareLeavesTheDepthCopyBesideThePictureAsItWas) {
  ORV::ITexture* pair[2] = {};
  for (ORV::ITexture*& t : pair) {
    auto* texture = static_cast<ORV::ITexture2d*>(ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d));
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(ORV::TEXRESULT_SUCCESS,
              texture->Initialize(kW, kH, 1, ORV::TEXFMT_A8R8G8B8, ORV::PALETTEFORMAT_NONE, ORV::TEXMEMPOOL_DEFAULT,
                                  ORV::TEXFLAG_RENDERTARGET, 0, ORV::MULTISAMPLE_NONE));
    t = texture;
  }
  DrawFrame(true, true, 0.0f, pair);
  int changed = 0;
  ORV::SLockedRect r{};
  ASSERT_EQ(ORV::TEXRESULT_SUCCESS, pair[1]->LockSurface(&r, ORV::TEXLOCK_READONLY, 0, 0));
  for (unsigned y = 0; y < kH; ++y)
    for (unsigned x = 0; x < kW; ++x) {
      uint32_t v;
      std::memcpy(&v, static_cast<const uint8_t*>(r.bits) + y * r.pitch + x * 4, 4);
      changed += v != kDark;
    }
  pair[1]->UnlockSurface(0, 0);
  EXPECT_EQ(0, changed) << "texels of the depth copy written";
  ASSERT_EQ(ORV::TEXRESULT_SUCCESS, pair[0]->LockSurface(&r, ORV::TEXLOCK_READONLY, 0, 0));
  uint32_t centre;
  std::memcpy(&centre, static_cast<const uint8_t*>(r.bits) + (kH / 2) * r.pitch + (kW / 2) * 4, 4);
  pair[0]->UnlockSurface(0, 0);
  EXPECT_GT(centre & 0xFFu, kDark & 0xFFu) << "the glow is drawn into the picture";
  for (ORV::ITexture* t : pair) t->Release();
}

}  // namespace
}  // namespace RenderLib
