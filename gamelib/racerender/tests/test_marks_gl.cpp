// Ground marks drawn on the headless OpenGL device (llvmpipe) with the
// sample data's effects and pictures, seen from above over grey ground:
// the skid mark lays dark rubber in streaks, the furrow in the sand half of
// its picture and the stamp show the sand's brown, and nothing the marks
// look for is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/tests/HeadlessGLTest.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/racerender/marks/CKD_MarkDrawable.h"
#include "gamelib/racerender/effects/CarEffectPictures.h"
#include "gamelib/racerender/tests/CarEffectTestData.h"
#include "orv/Memory.h"
#include "orv/Report.h"
#include "pl/gfx/device.h"

namespace {

constexpr unsigned kW = 64, kH = 64;
constexpr uint32_t kGrey = 0xFF808080u;

std::string g_reports;
void KeepReport(const char* text) { g_reports += text; }

class MarksGLTest : public ORV::HeadlessGLTest {
 protected:
  void SetUp() override {
    ORV::ResourceCacheTestAccess::Fresh();
    ORV::RegisterMaterialClasses();
    ORV::RegisterSceneClasses();
    std::string reason;
    if (!OpenDevice(kW, kH, &reason)) GTEST_SKIP() << "no headless OpenGL: " << reason;
    ASSERT_NO_FATAL_FAILURE(effect_test::StageShaders(folder_, {"GENERIC.FXOBJ", "SKIDFURROW.FXOBJ"}));
    ASSERT_NO_FATAL_FAILURE(RaceRender::StageCarEffectPictures(folder_));
    camera_ = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
    camera_->LookAt(ORV::GVector3(0, 6, 0), ORV::GVector3(0, 0, 0), ORV::GVector3(0, 0, 1));
    camera_->SetProjPerspective(60.0f, 1.0f, 0.5f, 100.0f);
    camera_->SetViewport(0, 0, kW, kH);
    g_reports.clear();
    previous_ = ORV::SetReportHandler(&KeepReport);
  }
  void TearDown() override {
    ORV::SetReportHandler(previous_);
    if (marks_) marks_->Release();
    if (camera_) camera_->Release();
    CloseDevice();
    ORV::ResourceCacheTestAccess::Fresh();
  }
  // One mark 2 m wide and 3 m long under the camera, its picture spread
  // over u from u0 to u1 and repeated three times along it.
  void DrawMark(ORV::CKD_MarkDrawable::eKind kind, float u0, float u1, uint32_t colour) {
    marks_ = ORV::GMemNew<ORV::CKD_MarkDrawable>(ORV::gmem, __FILE__, __LINE__, __func__);
    ASSERT_NE(nullptr, marks_);
    ASSERT_TRUE(marks_->Init(kind, 8));
    ASSERT_TRUE(marks_->LoadLook(nullptr)) << g_reports;
    const ORV::GVector3 corners[4] = {{-1, 0, -1.5f}, {1, 0, -1.5f}, {-1, 0, 1.5f}, {1, 0, 1.5f}};
    const ORV::GVector2 uvs[4] = {{u0, 0}, {u1, 0}, {u0, 3}, {u1, 3}};
    const uint32_t colours[4] = {colour, colour, colour, colour};
    if (kind == ORV::CKD_MarkDrawable::kStamps)
      marks_->GetStamps().AddStamp(corners, uvs, colours);
    else
      marks_->GetRing().AddQuad(corners, uvs, colours);
    ASSERT_EQ(ORV::RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(7, ORV::GColor(kGrey), 1.0f, 0));
    ASSERT_TRUE(camera_->BeginCameraUpdate(device_));
    ORV::CRenderDeviceStateContext context(device_);
    marks_->Render(context, camera_, 0);
    context.CloseContext();
    camera_->EndCameraUpdate();
    ASSERT_GT(marks_->GetDrawnPrimitives(), 0u);
  }

  ORV::ScratchDataFolder folder_;
  ORV::CCamera* camera_ = nullptr;
  ORV::CKD_MarkDrawable* marks_ = nullptr;
  ORV::ReportHandler previous_ = nullptr;
};

int RedOf(uint32_t p) { return static_cast<int>((p >> 16) & 0xFFu); }
int BlueOf(uint32_t p) { return static_cast<int>(p & 0xFFu); }

// Drawn in its vertices' white alone, a skid mark would lighten the road;
// its picture makes it dark rubber, streaked along its length.
TEST_F(MarksGLTest, TheSkidMarkLaysDarkStreakedRubber) {
  DrawMark(ORV::CKD_MarkDrawable::kSkid, 0.0f, 1.0f, 0xB4FFFFFFu);
  const uint32_t centre = Pixel(kW / 2, kH / 2);
  EXPECT_LT(BlueOf(centre), 0x70) << std::hex << centre;
  std::set<uint32_t> across;
  for (unsigned x = kW / 2 - 6; x <= kW / 2 + 6; ++x) across.insert(Pixel(x, kH / 2));
  EXPECT_GE(across.size(), 3u) << "streaks across the mark";
  EXPECT_EQ(kGrey, Pixel(2, 2)) << "the road beside the mark";
  EXPECT_EQ(g_reports.find("not found"), std::string::npos) << g_reports;
}

// The furrow's right half and the stamp are sand: browner than the grey
// they lie on.
TEST_F(MarksGLTest, FurrowsAndStampsShowTheSand) {
  const struct {
    ORV::CKD_MarkDrawable::eKind kind;
    float u0, u1;
  } cases[] = {{ORV::CKD_MarkDrawable::kFurrow, 0.5f, 1.0f}, {ORV::CKD_MarkDrawable::kStamps, 0.0f, 1.0f}};
  for (const auto& c : cases) {
    DrawMark(c.kind, c.u0, c.u1, 0xFFFFFFFFu);
    const uint32_t centre = Pixel(kW / 2, kH / 2);
    EXPECT_GT(RedOf(centre) - BlueOf(centre), 20) << "kind " << c.kind << ": " << std::hex << centre;
    EXPECT_EQ(kGrey, Pixel(2, 2)) << "kind " << c.kind;
    marks_->Release();
    marks_ = nullptr;
  }
  EXPECT_EQ(g_reports.find("not found"), std::string::npos) << g_reports;
}

}  // namespace
