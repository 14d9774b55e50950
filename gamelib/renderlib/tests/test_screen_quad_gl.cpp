// DrawScreenQuad on headless OpenGL (llvmpipe): a 2x2 texture over the
// whole viewport lands upright, a rectangle covers only its part of the
// screen, and the device's transforms are as before afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/DX9Texture2d.h"
#include "engine/render/RenderDevice.h"
#include "gamelib/renderlib/DrawScreenQuad.h"
#include "orv/ClassIds.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace RenderLib {
namespace {

// Sized so that each texel of the 2x2 texture covers 32x32 pixels when the quad fills the screen,
// which is two sampling cells of Screen each way.
constexpr unsigned kQuadW = 64, kQuadH = 64;

// Fixture that wraps a headless native device in a CRenderDevice and prepares a texture with four
// different texels, so that a flipped, mirrored or shifted quad gives a different picture.
class ScreenQuadGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = kQuadW;
    pp.backBufferHeight = kQuadH;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    std::string reason;
    // Skipping leaves SetUp at once, but TearDown still runs. The members start as null so that it
    // can tell what was created.
    if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &native_, &reason)))
      GTEST_SKIP() << "no headless OpenGL: " << reason;
    device_ = new ORV::CRenderDevice;
    pl::gfx::SurfaceDesc desc{};
    // The wrapper is told of the creation and then of the reset before any texture is made;
    // TearDown sends lost and destroy in the opposite order.
    ORV::CRenderDevice::OnCreateDevice(native_, &desc, device_);
    ORV::CRenderDevice::OnResetDevice(native_, &desc, device_);
    texture_ = static_cast<ORV::ITexture2d*>(ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d));
    ASSERT_EQ(ORV::TEXRESULT_SUCCESS, texture_->Initialize(2, 2, 1, ORV::TEXFMT_A8R8G8B8, ORV::PALETTEFORMAT_NONE,
                                                           ORV::TEXMEMPOOL_MANAGED, 0, 0, ORV::MULTISAMPLE_NONE));
    auto* t = static_cast<pl::gfx::ITexture*>(texture_->GetNativeTexture());
    pl::gfx::LockedRect r;
    ASSERT_EQ(pl::gfx::kOk, t->LockRect(0, &r, nullptr, 0));
    // Colours are packed as ARGB: red and green form the top row, blue and white the bottom one.
    const uint32_t top[2] = {0xFFFF0000u, 0xFF00FF00u}, bottom[2] = {0xFF0000FFu, 0xFFFFFFFFu};
    std::memcpy(r.bits, top, sizeof top);
    // The second row starts at r.pitch, not at 8 bytes, since a locked row may be padded.
    std::memcpy(static_cast<uint8_t*>(r.bits) + r.pitch, bottom, sizeof bottom);
    t->UnlockRect(0);
  }
  void TearDown() override {
    // The texture goes first and the native device last, because each object was made on top of
    // the one released after it.
    if (texture_) texture_->Release();
    if (device_) {
      ORV::CRenderDevice::OnLostDevice(device_);
      ORV::CRenderDevice::OnDestroyDevice(device_);
      delete device_;
    }
    pl::gfx::SafeRelease(native_);
  }
  // The screen as letters: R, G, B, W for the texels, . for black.
  std::vector<std::string> Screen() {
    pl::gfx::Image image;
    EXPECT_TRUE(pl::gfx::ReadBackBufferImage(native_, kQuadW, kQuadH, &image));
    std::vector<std::string> rows;
    // Reads the centre of each 16-pixel cell, at 8, 24, 40 and 56, which gives four rows of four
    // letters and stays clear of the quad's edges.
    for (unsigned y = 0; y < kQuadH; y += 16) {
      std::string row;
      for (unsigned x = 0; x < kQuadW; x += 16) {
        uint32_t v;
        std::memcpy(&v, image.surfaces[0].data.data() + size_t(y + 8) * image.surfaces[0].pitch + (x + 8) * 4, 4);
        // The match is exact, so a blended or filtered colour also shows as '.', not only the
        // black background.
        row += v == 0xFFFF0000u ? 'R' : v == 0xFF00FF00u ? 'G' : v == 0xFF0000FFu ? 'B' : v == 0xFFFFFFFFu ? 'W' : '.';
      }
      rows.push_back(row);
    }
    return rows;
  }
  void Draw(float l, float t, float r, float b) {
    // Clearing to opaque black wipes the previous picture, so whatever the new rectangle misses
    // reads as '.'.
    device_->ClearRenderTarget(3, ORV::GColor(0xFF000000u), 1.0f, 0);
    device_->BeginScene("quad");
    // The rectangle is given in fractions of the viewport and the texture range is the whole
    // image. White modulation and point filtering keep the texel colours exact, as Screen needs.
    EXPECT_EQ(ORV::RENDERDEVICE_SUCCESS, DrawScreenQuad(device_, texture_, l, t, r, b, 0, 0, 1, 1,
                                                        ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_POINT,
                                                        ORV::TEXFILTER_POINT));
    device_->EndScene();
  }

  pl::gfx::IDevice* native_ = nullptr;
  ORV::CRenderDevice* device_ = nullptr;
  ORV::ITexture2d* texture_ = nullptr;
};

TEST_F(ScreenQuadGLTest, TheWholeViewportUprightAndARectangleInItsPlace) {
  ORV::GMatrix world(ORV::IdentityFlag);
  // An offset world matrix serves twice: the quad must ignore it to land in place, and it must
  // still be set after the draw.
  world.SetTranslation(ORV::GVector3(1, 2, 3));
  device_->SetTransform(ORV::TRANSFORM_WORLD, world);
  Draw(0, 0, 1, 1);
  EXPECT_EQ((std::vector<std::string>{"RRGG", "RRGG", "BBWW", "BBWW"}), Screen());
  EXPECT_EQ(world, device_->GetTransform(ORV::TRANSFORM_WORLD));
  // The lower right quarter is 32x32 pixels, so each texel now fills a single 16-pixel cell.
  Draw(0.5f, 0.5f, 1, 1);
  EXPECT_EQ((std::vector<std::string>{"....", "....", "..RG", "..BW"}), Screen());
}

// A tool draws its finished picture outside any scene: the quad still
// lands, and the device's states stay as they were for the next frame
// (depth testing on, culling back faces, no leftover shader texture).
TEST_F(ScreenQuadGLTest, OutsideASceneTheQuadLeavesTheDeviceStatesAlone) {
  // States that drawing a flat textured quad is likely to change; their values are recorded before
  // the draw and compared one by one afterwards.
  const unsigned states[] = {ORV::RS_ZENABLE, ORV::RS_CULLMODE, ORV::RS_ALPHATESTENABLE, ORV::RS_DEFAULTSHADERTEXTURE};
  std::vector<uintptr_t> before;
  for (unsigned s : states) before.push_back(device_->GetCurrentRenderStateValue(s));
  device_->ClearRenderTarget(3, ORV::GColor(0xFF000000u), 1.0f, 0);
  EXPECT_EQ(ORV::RENDERDEVICE_SUCCESS, DrawScreenQuad(device_, texture_, 0, 0, 1, 1, 0, 0, 1, 1,
                                                      ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_POINT,
                                                      ORV::TEXFILTER_POINT));
  // No BeginScene was called here, so a scene opened for the quad must also have been closed by
  // it.
  EXPECT_FALSE(device_->IsInScene());
  EXPECT_EQ((std::vector<std::string>{"RRGG", "RRGG", "BBWW", "BBWW"}), Screen());
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(before[i], device_->GetCurrentRenderStateValue(states[i])) << "state " << states[i];
}

}  // namespace
}  // namespace RenderLib
