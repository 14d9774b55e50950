// The start-up logo: loading and drawing, through the recording device and
// on OpenGL (read back from the back buffer).
#include <gmock/gmock.h>

#include <cstring>

#include "RenderFiles.h"
#include "RenderTestSupport.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using LogoTest = RenderDeviceTest;

// Follows a logo from its request to the recorded draw, and checks that drawing leaves scene and
// state level as they were.
TEST_F(LogoTest, OnlyTheFirstRequestCountsAndTheDefaultFileIsUsed) {
  ScratchDataFolder folder;
  folder.Write("media/pictures/orv.dds", ScratchDataFolder::SolidDds(128, 128, 0xFFFF0000u));
  // The request is remembered outside any single device, so it is cleared before the test and
  // again at its end. Otherwise a request from another test would count as the first.
  RenderDeviceTestAccess::ForgetLogoRequest();
  device_->EnableLogo(true, "");
  ASSERT_TRUE(device_->IsLogoEnabled());
  ASSERT_NE(nullptr, device_->GetLogoTexture());
  EXPECT_EQ(128u, device_->GetLogoTexture()->GetWidth(0));
  EXPECT_STREQ("TextureLogo", device_->GetLogoTexture()->DebugGetName().c_str());
  device_->EnableLogo(false, nullptr);  // a second call changes nothing
  EXPECT_TRUE(device_->IsLogoEnabled());

  rec_->Clear();
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->RenderLogo(0.0f, 0.0f));
  // One scene, one sprite of two triangles, the logo's states sent.
  EXPECT_THAT(Calls("BeginScene"), ElementsAre("BeginScene()"));
  EXPECT_THAT(Calls("EndScene"), ElementsAre("EndScene()"));
  EXPECT_THAT(Calls("DrawPrimitiveUP"), ElementsAre("DrawPrimitiveUP(4,2,28)"));
  // Contains is used because the same state may be sent with other values in the same draw.
  EXPECT_THAT(Calls("SetSamplerState(0,5"), ::testing::Contains("SetSamplerState(0,5,2)"));
  EXPECT_THAT(Calls("SetRenderState(15,"), ::testing::Contains("SetRenderState(15,0)"));  // alpha test off
  EXPECT_THAT(Calls("SetViewport"), ::testing::Contains("SetViewport(0,0,64,48,0,1)"));
  EXPECT_FALSE(device_->IsInScene());
  // Level 1 is the base, so whatever the logo pushed has been popped.
  EXPECT_EQ(1u, device_->GetCurrentRenderStateLevel());
  RenderDeviceTestAccess::ForgetLogoRequest();
}

// The scratch folder holds no such file, so the load fails, the logo stays disabled and no texture
// is kept.
TEST_F(LogoTest, AMissingFileLeavesTheLogoOff) {
  ScratchDataFolder folder;
  RenderDeviceTestAccess::ForgetLogoRequest();
  device_->EnableLogo(true, "nowhere.dds");
  EXPECT_FALSE(device_->IsLogoEnabled());
  EXPECT_EQ(nullptr, device_->GetLogoTexture());
  RenderDeviceTestAccess::ForgetLogoRequest();
}

TEST(LogoOnOpenGL, OccupiesItsPixelsInTheBackBuffer) {
  // The 128 pixel logo with a margin of 32 ends at 160, inside both sizes, which leaves background
  // on all four sides to check.
  const unsigned W = 256, H = 192;
  pl::gfx::PresentParams pp;
  pp.backBufferWidth = W;
  pp.backBufferHeight = H;
  pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
  pl::gfx::IDevice* native = nullptr;
  std::string reason;
  // A machine without headless OpenGL skips the test with the reason given and does not fail it.
  if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &native, &reason)))
    GTEST_SKIP() << "no headless OpenGL: " << reason;
  ScratchDataFolder folder;
  folder.Write("media/pictures/orv.dds", ScratchDataFolder::SolidDds(128, 128, 0xFFFF0000u));
  {
    // The block ends the life of the CRenderDevice before the native device beneath it is
    // released.
    CRenderDevice device;
    pl::gfx::SurfaceDesc desc{};
    ASSERT_EQ(0, CRenderDevice::OnCreateDevice(native, &desc, &device));
    CRenderDevice::OnResetDevice(native, &desc, &device);
    RenderDeviceTestAccess::ForgetLogoRequest();
    // A null name makes the device load the default file written above.
    device.EnableLogo(true, nullptr);
    ASSERT_TRUE(device.IsLogoEnabled());
    // Opaque black differs from the opaque red logo, so each pixel read back shows which of the
    // two covers it.
    ASSERT_EQ(RENDERDEVICE_SUCCESS, device.ClearRenderTarget(1, GColor(0xFF000000u), 1.0f, 0));
    ASSERT_EQ(RENDERDEVICE_SUCCESS, device.RenderLogo(0.0f, 0.0f));

    pl::gfx::ISurface* bb = nullptr;
    native->GetBackBuffer(0, 0, &bb);
    pl::gfx::LockedRect r;
    ASSERT_EQ(pl::gfx::kOk, bb->LockRect(&r, nullptr, pl::gfx::kLockReadOnly));
    // Rows are found through the pitch, which may be larger than W * 4, and memcpy avoids any
    // alignment demand on the mapped bytes.
    auto px = [&](unsigned x, unsigned y) {
      uint32_t v;
      std::memcpy(&v, static_cast<uint8_t*>(r.bits) + static_cast<size_t>(y) * r.pitch + x * 4, 4);
      return v;
    };
    // x from 32 to 160 and y from H - 160 to H - 32 (rows top first).
    for (unsigned y : {H - 160, H - 100, H - 33})
      for (unsigned x : {32u, 100u, 159u}) EXPECT_EQ(0xFFFF0000u, px(x, y)) << x << "," << y;
    // With H = 192 the logo covers rows 32 to 159, so rows 31 and 160 are the first ones outside
    // it.
    for (unsigned y : {H - 161, H - 32, 0u, H - 1}) EXPECT_EQ(0xFF000000u, px(100, y)) << y;
    // The same edges across: columns 31 and 160 are still background, which catches a shift or a
    // stretch by a single pixel.
    for (unsigned x : {31u, 160u, W - 1}) EXPECT_EQ(0xFF000000u, px(x, H - 100)) << x;
    bb->UnlockRect();
    bb->Release();
    CRenderDevice::OnLostDevice(&device);
    CRenderDevice::OnDestroyDevice(&device);
    RenderDeviceTestAccess::ForgetLogoRequest();
  }
  native->Release();
}

}  // namespace
}  // namespace ORV
