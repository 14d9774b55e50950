// Planar shadows on the recording device: the flattening matrix, the four
// lights per channel pass with their accumulations, the specular quads, and
// an effect that cannot be loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/anim/PlanarShadowManager.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/tests/MeshTestSupport.h"

namespace ORV {
namespace {

// Checks the manager that flattens casters onto a plane, without a GPU: the recording device logs
// its calls and the tests count the logged draws and clears. The matrix test needs no device. The
// others share a fixture that brings the device up, puts two compiled effects into a scratch
// folder and hands the manager a device and a camera. Each of them then calls Initialize itself,
// fills the manager's light array in place and empties the log just before the call under test, so
// the counts belong to that call alone.
TEST(PlanarShadowMatrixTest, FlattensPointsOntoThePlaneFromTheLight) {
  struct Case {
    GPlane plane;
    GVector3 light, point, expected;
  };
  // Each expected point is where the ray from the light through the point meets the plane. In the
  // first row the light is at height 10 and the point at height 5, half way down, so its offset
  // (1, 1) doubles to (2, 0, 2). In the second, d = -2 puts the plane at y = 2, and (10 - 2) / (10
  // - 6) gives the same factor 2.
  const Case cases[] = {
      {GPlane(0, 1, 0, 0), GVector3(0, 10, 0), GVector3(1, 5, 1), GVector3(2, 0, 2)},
      {GPlane(0, 1, 0, -2), GVector3(0, 10, 0), GVector3(1, 6, 1), GVector3(2, 2, 2)},
      {GPlane(0, 1, 0, 0), GVector3(3, 4, 5), GVector3(7, 0, -2), GVector3(7, 0, -2)},  // on the plane
      {GPlane(1, 0, 0, 0), GVector3(8, 0, 0), GVector3(4, 1, 1), GVector3(0, 2, 2)},
  };
  for (const Case& c : cases) {
    GMatrix m;
    CPlanarShadowManager::GenerateProjectionMatrix(c.plane, c.light, m);
    const GVector3 q = c.point.GetTransformedPoint(m);
    EXPECT_TRUE(q.IsEqual(c.expected)) << q.x << "," << q.y << "," << q.z;
  }
}

class PlanarShadowTest : public MeshDeviceTest {
 protected:
  void SetUp() override {
    ResourceCacheTestAccess::Fresh();
    MeshDeviceTest::SetUp();
    pl::gfx::SurfaceDesc desc{};
    ASSERT_EQ(0, CRenderDevice::OnCreateDevice(native_, &desc, device_));
    CRenderDevice::OnResetDevice(native_, &desc, device_);
    for (const char* file : {"PLANARSHADOW.FXOBJ", "BLURRING.FXOBJ"}) {
      const std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + file);
      ASSERT_FALSE(bytes.empty());
      folder_.Write(std::string("Media/Shaders/") + file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    camera_ = Own(static_cast<CCamera*>(CCamera::Create()));
    camera_->SetLocalMatrix(GMatrix(IdentityFlag));
    camera_->SetProjPerspective(90.0f, 1.0f, 0.1f, 100.0f);
    camera_->SetViewport(0, 0, 16, 16);
    manager_.SetRenderDevice(device_);
    manager_.SetCamera(camera_);
  }
  // The manager and the object list let go of what they hold while the device still exists. The
  // lost and destroy steps then undo reset and create in reverse order.
  void TearDown() override {
    manager_.Uninitialize();
    objects_.RemoveAll();
    CRenderDevice::OnLostDevice(device_);
    CRenderDevice::OnDestroyDevice(device_);
    MeshDeviceTest::TearDown();
    ResourceCacheTestAccess::Fresh();
  }
  void Caster(const GVector3& p) {
    CModel3d* model = Own(static_cast<CModel3d*>(CModel3d::Create()));
    model->AddMesh(TriangleMesh({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}), true);
    model->SetTranslation(p);
    objects_.Add(model);
  }
  PlanarShadowLightData Light(float x, float y, float z, bool shadows = true, bool specular = false) {
    PlanarShadowLightData l;
    l.x = x;
    l.y = y;
    l.z = z;
    // An inverse radius of 0.1 means a range of 10 units: lights about one unit from the caster
    // reach it, the one at z = 500 does not.
    l.invRadius = 0.1f;
    l.castsShadows = shadows;
    l.drawsSpecular = specular;
    return l;
  }

  ScratchDataFolder folder_;
  CPlanarShadowManager manager_;
  CObjects3dManager objects_;
  CCamera* camera_ = nullptr;
};

TEST_F(PlanarShadowTest, DefaultsAndAMissingEffect) {
  EXPECT_EQ(0.0f, manager_.GetPlane().a);
  EXPECT_EQ(1.0f, manager_.GetPlane().c);
  EXPECT_EQ(0.0f, manager_.GetPlane().d);
  EXPECT_EQ(0.5f, manager_.GetShadowPower());
  EXPECT_EQ(4.0f, manager_.GetSpecularPower());
  // The file has to go before Initialize, which is where the effect is loaded.
  std::filesystem::remove(std::filesystem::current_path() / "Media/Shaders/PLANARSHADOW.FXOBJ");
  EXPECT_FALSE(manager_.Initialize(16, 16));
  EXPECT_FALSE(manager_.IsInitialized());
  EXPECT_EQ(nullptr, manager_.GetShadowTexture());
  // A caster with a light in reach gives Generate real work, so the empty log below comes from the
  // failed initialisation alone.
  Caster(GVector3(0, 0, 5));
  manager_.GetEditableLightDataArray().push_back(Light(0, 1, 5));
  rec_->Clear();
  manager_.Generate(objects_);
  EXPECT_TRUE(Calls("Draw").empty());
  EXPECT_TRUE(Calls("Clear").empty());
}

TEST_F(PlanarShadowTest, FourLightsPerChannelPassThenAccumulation) {
  ASSERT_TRUE(manager_.Initialize(16, 16));
  ASSERT_NE(nullptr, manager_.GetTexture());
  Caster(GVector3(0, 0, 5));
  struct Case {
    const char* what;
    unsigned lights, skipped;
    unsigned drawn, accumulations;
  };
  const Case cases[] = {
      {"one light", 1, 0, 1, 1},
      {"four lights fill the channels once", 4, 0, 4, 1},
      {"five lights need a second round", 5, 0, 5, 2},
      {"a light without shadows takes no channel", 5, 1, 4, 1},
      {"no light reaches", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGrowableArray<PlanarShadowLightData>& lights = manager_.GetEditableLightDataArray();
    lights.clear();
    // The first skipped lights cast no shadow: with 5 lights and 1 skipped, light 0 is passed over
    // and lights 1 to 4 fill one round.
    for (unsigned i = 0; i < c.lights; ++i) lights.push_back(Light(0.2f * i, 1, 5, i >= c.skipped));
    lights.push_back(Light(0, 1, 500));  // too far from every caster
    rec_->Clear();
    manager_.Generate(objects_);
    EXPECT_EQ(c.drawn, manager_.GetLastLightsDrawn());
    // One accumulation serves up to four drawn lights, rounded up: 4 lights need 1, 5 need 2, none
    // need 0.
    EXPECT_EQ(c.accumulations, manager_.GetLastAccumulations());
    // One caster draw per light, one quad per accumulation.
    EXPECT_EQ(c.drawn + c.accumulations, Calls("Draw").size());
    for (unsigned i = 0; i < lights.size(); ++i) EXPECT_FLOAT_EQ(0.1f, lights[i].invRadius) << "range restored";
  }
}

TEST_F(PlanarShadowTest, SpecularQuadsInGroupsOfFour) {
  ASSERT_TRUE(manager_.Initialize(16, 16));
  CGrowableArray<PlanarShadowLightData>& lights = manager_.GetEditableLightDataArray();
  lights.push_back(Light(0, 0, 5, false, true));
  lights.push_back(Light(0, 0, 6, false, true));
  lights.push_back(Light(0, 0, 7, false, false));  // draws no spots
  struct Case {
    unsigned points, draws;
  };
  // Points are taken four at a time, once for each of the two specular lights, and an incomplete
  // group is dropped: 8 points give 2 x 2 = 4 draws, 7 give 1 x 2 = 2, and 3 give none.
  for (const Case c : {Case{8, 4}, Case{3, 0}, Case{7, 2}, Case{4, 2}}) {
    CGrowableArray<GVector3> points;
    for (unsigned i = 0; i < c.points; ++i) points.push_back(GVector3(float(i % 2), float(i / 2 % 2), 5));
    // The scene is opened before the log is emptied, so only the calls of ProjectLights are
    // counted.
    device_->BeginScene("spots");
    rec_->Clear();
    manager_.ProjectLights(points);
    EXPECT_EQ(c.draws, Calls("Draw").size()) << c.points << " points";
    device_->EndScene();
  }
}

}  // namespace
}  // namespace ORV
