// Wheel contact patches drawn on the headless OpenGL device (llvmpipe) and
// read back: seen from above, a wheel on the ground darkens the grey
// picture under it and one lifted half a metre leaves it as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/renderlib/CWheelOcclusion.h"
#include "gamelib/renderlib/WheelOcclusionPicture.h"
#include "gamelib/renderlib/tests/CameraGLTest.h"
#include "pl/gfx/device.h"

namespace RenderLib {
namespace {

constexpr unsigned kOcclusionW = 64, kOcclusionH = 64;
constexpr uint32_t kGrey = 0xFF808080u;

// The camera 6 m over the origin looking down, +z up the frame.
class WheelOcclusionGLTest : public CameraGLTest {
 protected:
  WheelOcclusionGLTest()
      : CameraGLTest(kOcclusionW, kOcclusionH, "WHEELOCCLUSION.FXOBJ", ORV::GVector3(0, 6, 0), ORV::GVector3(0, 0, 0),
                     ORV::GVector3(0, 0, 1)) {}
  void SetUp() override {
    CameraGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<uint8_t> picture;
    ASSERT_TRUE(MakeWheelOcclusionPicture(32, &picture));
    folder_.Write("Pictures/WheelOcclusion.tga", picture);
  }
  void TearDown() override {
    if (occlusion_) occlusion_->Release();
    CameraGLTest::TearDown();
  }
  // One frame with a wheel at the height given, straight below the camera.
  void DrawWheelAt(float height) {
    occlusion_ = static_cast<CWheelOcclusion*>(CWheelOcclusion::Create());
    occlusion_->Initialize(nullptr, 4, 1.0f, "Pictures\\WheelOcclusion.tga");
    ASSERT_NE(nullptr, occlusion_->GetMaterial()) << "the effect file did not load";
    ASSERT_NE(nullptr, occlusion_->GetTexture()) << "the picture did not load";
    const float length = 0.0f;
    occlusion_->AddWheel(ORV::GVector3(0, height, 0), ORV::GVector3(0, 0, 1), ORV::GVector3(1, 0, 0), &length,
                         ORV::GVector3(0, 0, 0), ORV::GVector3(0, 1, 0));
    occlusion_->Upload();
    ASSERT_EQ(ORV::RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(7, ORV::GColor(kGrey), 1.0f, 0));
    ASSERT_TRUE(camera_->BeginCameraUpdate(device_));
    ORV::CRenderDeviceStateContext context(device_);
    occlusion_->Render(context, camera_, 0);
    context.CloseContext();
    camera_->EndCameraUpdate();
  }

  CWheelOcclusion* occlusion_ = nullptr;
};

TEST_F(WheelOcclusionGLTest, AGroundedWheelDarkensThePatchUnderIt) {
  DrawWheelAt(0.3f);
  const uint32_t centre = Pixel(kOcclusionW / 2, kOcclusionH / 2);
  EXPECT_LT(centre & 0xFFu, 0x80u) << std::hex << centre;
  EXPECT_EQ((centre >> 8) & 0xFFu, centre & 0xFFu) << "the patch is grey, not tinted";
  // Outside the patch (2 m across, seen from 6 m) the picture is untouched.
  EXPECT_EQ(kGrey, Pixel(2, 2));
  EXPECT_EQ(kGrey, Pixel(kOcclusionW - 3, kOcclusionH / 2));
}

TEST_F(WheelOcclusionGLTest, AWheelLiftedHalfAMetreLeavesTheGroundAlone) {
  DrawWheelAt(0.5f);
  EXPECT_EQ(kGrey, Pixel(kOcclusionW / 2, kOcclusionH / 2));
}

}  // namespace
}  // namespace RenderLib
