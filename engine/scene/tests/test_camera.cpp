// Cameras: defaults, coordinate systems, zoom, projection round trips and
// the update into the render device.
#include <gtest/gtest.h>

#include "engine/render/tests/RenderTestSupport.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CameraEX.h"

namespace ORV {
namespace camera_test {
namespace {

// Checks cameras by setting one property and reading back what follows from it: frustum extents,
// matrices, zoom, projected points. The plain tests need no device, while the fixture test
// brackets work between BeginCameraUpdate and EndCameraUpdate and reads the transforms back from
// the device. The last test drives a wrapper object that answers through whatever camera is
// attached to it. Cameras are reference counted and start as type 0, so a test that wants the
// other handedness switches explicitly.
const eCoordSystemType kType0 = static_cast<eCoordSystemType>(0);
const eCoordSystemType kType1 = static_cast<eCoordSystemType>(1);

// The cast is unchecked. The caller holds the one initial reference and has to Release it.
CCamera* NewCamera() { return static_cast<CCamera*>(CCamera::Create()); }

void ExpectNear(const GVector3& expected, const GVector3& actual, float tolerance = 1e-4f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(Camera, Defaults) {
  CCamera* c = NewCamera();
  EXPECT_EQ(ClassId::CCamera, c->GetClassId());
  EXPECT_EQ(eCameraProj_Perspective, c->GetProjectionType());
  EXPECT_NEAR(50.0f, c->GetFOVDeg(), 1e-4f);
  EXPECT_FLOAT_EQ(1.3333334f, c->GetFrustumAspectRatio());
  EXPECT_FLOAT_EQ(0.1f, c->GetNearPlane());
  EXPECT_FLOAT_EQ(10000.0f, c->GetFarPlane());
  EXPECT_GT(c->GetFrustumParams().m_fLeft, 0.0f);  // type 0: x points left
  EXPECT_EQ(1.0f, c->GetOpticalZoom());
  // The default viewport has zero size, so tests that project to pixels set one first.
  EXPECT_EQ(SViewport(0, 0, 0, 0, 0.0f, 1.0f), c->GetViewport());
  ExpectNear(GVector3(0, 100, -100), c->GetTranslation());
  c->Release();
}

TEST(Camera, CoordinateSystemFlip) {
  CCamera* c = NewCamera();
  // Copied by value because the getters return references; a reference could show the state after
  // the flip.
  const GMatrix projection0 = c->GetProjMatrix();
  const GMatrix view0 = c->GetViewMatrix();
  const float left = c->GetFrustumParams().m_fLeft;
  c->SetCoordSystemType(kType1);
  EXPECT_EQ(-left, c->GetFrustumParams().m_fLeft);
  const GMatrix& projection1 = c->GetProjMatrix();
  // Left changed sign, yet the projection must stay the same: the handedness change shows up in
  // the view matrix instead.
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(projection0.m[r][k], projection1.m[r][k], 1e-6f);
  // The view loses the X mirroring: its first column changes sign.
  const GMatrix& view1 = c->GetViewMatrix();
  // Vectors are rows here, so column 0 yields view-space x. Row 3, the translation, has to flip
  // along with the axes.
  for (int r = 0; r < 4; ++r) EXPECT_NEAR(-view0.m[r][0], view1.m[r][0], 1e-5f) << r;
  for (int r = 0; r < 4; ++r) EXPECT_NEAR(view0.m[r][1], view1.m[r][1], 1e-5f) << r;

  // The same value again changes nothing.
  const SFrustumParams before = c->GetFrustumParams();
  // A setter that negated the extents on every call would undo the flip here.
  c->SetCoordSystemType(kType1);
  EXPECT_EQ(before, c->GetFrustumParams());
  c->Release();
}

TEST(Camera, ZoomTable) {
  CCamera* c = NewCamera();
  c->SetProjPerspective(60, 1.5f, 1, 100);
  const struct {
    const char* what;
    float factor;
    float fov;
    float zoom;
  } steps[] = {
      {"0.5 counts as 1", 0.5f, 60, 1},
      {"factor 2 halves the angle", 2, 30, 2},
      {"the same factor changes nothing", 2, 30, 2},
      {"factor 3 from 2", 3, 20, 3},
  };
  // The rows share one camera, so their order matters. A factor is absolute, not multiplied onto
  // the last one: going from 2 to 3 gives 30 * 2 / 3 = 20 degrees, not 30 / 3 = 10.
  for (const auto& s : steps) {
    c->SetOpticalZoom(s.factor);
    EXPECT_NEAR(s.fov, c->GetFOVDeg(), 1e-3f) << s.what;
    EXPECT_EQ(s.zoom, c->GetOpticalZoom()) << s.what;
  }
  EXPECT_NEAR(1.5f, c->GetFrustumAspectRatio(), 1e-5f);
  c->ResetOpticalZoom();
  EXPECT_NEAR(60.0f, c->GetFOVDeg(), 1e-3f);
  EXPECT_EQ(1.0f, c->GetOpticalZoom());
  c->ResetOpticalZoom();  // factor 1: nothing
  EXPECT_NEAR(60.0f, c->GetFOVDeg(), 1e-3f);

  // The unchanged near plane cancels the whole call, so the requested factor 2 is dropped too.
  c->SetOpticalZoom(2, c->GetNearPlane());  // the near plane unchanged: nothing
  EXPECT_EQ(1.0f, c->GetOpticalZoom());
  // The near plane moves from 1 to 0.5, so both values take effect and the angle becomes 60 / 2 =
  // 30.
  c->SetOpticalZoom(2, 0.5f);
  EXPECT_EQ(2.0f, c->GetOpticalZoom());
  EXPECT_NEAR(30.0f, c->GetFOVDeg(), 1e-3f);
  EXPECT_FLOAT_EQ(0.5f, c->GetNearPlane());

  // Outside a zoom: orthographic set-up keeps the factor, the others reset it.
  c->SetProjOrtho(10, 5, 1, 100);
  EXPECT_EQ(2.0f, c->GetOpticalZoom());
  c->SetFovPerspective(45);
  EXPECT_EQ(1.0f, c->GetOpticalZoom());
  c->Release();
}

TEST(Camera, ProjectionTypeAndDirtyMarks) {
  CCamera* c = NewCamera();
  c->SetProjOrtho(100, 50, 0, 10);
  c->SetProjectionType(eCameraProj_Orthographic);
  const GMatrix& p = c->GetProjMatrix();
  // The x scale is 2 / width = 0.02. Only its size is compared, as the sign of the x extents
  // depends on the coordinate type.
  EXPECT_FLOAT_EQ(2.0f / 100.0f, std::fabs(p.m[0][0]));
  EXPECT_FLOAT_EQ(2.0f / 50.0f, p.m[1][1]);
  c->SetProjectionType(eCameraProj_Orthographic);  // same type: the matrix stays
  EXPECT_FLOAT_EQ(2.0f / 50.0f, c->GetProjMatrix().m[1][1]);
  // The 2d form puts the extents at 0 to 640 and 0 to 480 instead of centring them on zero.
  c->SetProjOrtho2d(640, 480, 0, 1);
  EXPECT_EQ(SFrustumParams(0, 640, 0, 480, 0, 1), c->GetFrustumParams());

  CCamera* copy = NewCamera();
  // Projection, frustum and viewport now all differ from a new camera's, so the equality below
  // cannot come from defaults alone.
  c->SetViewport(1, 2, 30, 40);
  c->Copy(*copy, nullptr);
  EXPECT_TRUE(*c == *copy);
  c->Release();
  copy->Release();
}

TEST(Camera, ProjectAndBackproject) {
  CCamera* c = NewCamera();
  c->SetViewport(0, 0, 640, 480);
  c->LookAt(GVector3(5, 2, -10), GVector3(5, 2, 0), GVector3(0, 1, 0));
  GVector2 screen;
  // The target lies on the view axis and must land mid-viewport: 640 / 2 = 320, 480 / 2 = 240.
  ASSERT_TRUE(c->ProjectPoint(GVector3(5, 2, 0), screen));
  EXPECT_NEAR(320.0f, screen.x, 1e-2f);
  EXPECT_NEAR(240.0f, screen.y, 1e-2f);
  // Type 0 serves right-handed data: looking along +z with y up, +x lies to
  // the screen's left; type 1 puts it on the right.
  ASSERT_TRUE(c->ProjectPoint(GVector3(6, 2, 0), screen));
  EXPECT_LT(screen.x, 320.0f);
  c->SetCoordSystemType(kType1);
  ASSERT_TRUE(c->ProjectPoint(GVector3(6, 2, 0), screen));
  EXPECT_GT(screen.x, 320.0f);
  GVector3 point, direction;
  // The centre pixel goes back to the view axis, from (5, 2, -10) towards (5, 2, 0), which has
  // unit direction (0, 0, 1) in either coordinate type.
  ASSERT_TRUE(c->BackprojectPoint(GVector2(320, 240), point, direction));
  ExpectNear(GVector3(0, 0, 1), direction);
  c->Release();
}

using CameraDeviceTest = RenderDeviceTest;

TEST_F(CameraDeviceTest, BeginCameraUpdateLoadsTheDevice) {
  CCamera* c = NewCamera();
  c->SetViewport(0, 0, 64, 48);
  // Drops earlier recorded calls, so a SetViewport found below comes from the update itself.
  rec_->Clear();
  ASSERT_TRUE(c->BeginCameraUpdate(device_));
  EXPECT_TRUE(c->IsInCameraUpdate());
  EXPECT_EQ(c->GetViewMatrix(), device_->GetTransform(TRANSFORM_VIEW));
  EXPECT_EQ(c->GetProjMatrix(), device_->GetTransform(TRANSFORM_PROJECTION));
  // The device receives the orthonormalized world matrix, so the same step is applied to a copy
  // before the exact comparison.
  GMatrix world = c->GetWorldMatrix();
  world.OrthonormalizeOnZ();
  EXPECT_EQ(world, device_->GetTransform(TRANSFORM_CAMERAWORLD));
  EXPECT_EQ(SViewport(0, 0, 64, 48, 0.0f, 1.0f), device_->GetViewport());
  EXPECT_FALSE(Calls("SetViewport").empty());
  // The device's frustum holds what the camera sees: its target, not the
  // space behind it.
  const CFrustum frustum(device_->GetFrustumWorld());
  EXPECT_EQ(CFrustum::INSIDE, CBoundingSphere(GVector3(0, 0, 1), 1).CalculateCollision(frustum));
  // The default camera sits at (0, 100, -100) facing the origin; this sphere is on the same line,
  // behind it.
  EXPECT_EQ(CFrustum::OUTSIDE, CBoundingSphere(GVector3(0, 200, -200), 1).CalculateCollision(frustum));
  EXPECT_TRUE(c->EndCameraUpdate());
  EXPECT_FALSE(c->IsInCameraUpdate());
  EXPECT_FALSE(c->BeginCameraUpdate(nullptr));

  // Moving the camera rebuilds the frustum at the next update.
  c->SetTranslation(GVector3(0, 0, 50));
  // Only the position changed, so the view still heads down and towards +z. From z = 50 the sphere
  // at z = 1 is behind the camera.
  c->BeginCameraUpdate(device_);
  EXPECT_EQ(CFrustum::OUTSIDE,
            CBoundingSphere(GVector3(0, 0, 1), 1).CalculateCollision(CFrustum(device_->GetFrustumWorld())));
  c->EndCameraUpdate();
  c->Release();
}

}  // namespace
}  // namespace camera_test
}  // namespace ORV

namespace ORV {
namespace camera_test {
namespace {

// A controller that counts what the camera object asks of it.
class CountingTransform : public CCameraTransform {
 public:
  bool Initialize(CInputManager&, const char*, const char*) override { return true; }
  // The comma operator counts the call, then returns true.
  bool Update(CCameraEX&, CInputManager&, float) override { return ++updates, true; }
  void FrameMove(CCameraEX&, float) override {}
  void Reset() override {}
  void OnActivationChanged() override { ++activations; }
  int updates = 0;
  int activations = 0;
};

TEST(CameraEX, ReadyOnlyWithCameraAndTransform) {
  CCameraEX* ex = GMemNew<CCameraEX>(gmem, "", 0, "");
  EXPECT_EQ(ClassId::None, ex->GetClassId());
  EXPECT_FALSE(ex->CanUpdate());
  // Without a camera the getters fall back to neutral answers. Zero cannot be mistaken for a real
  // zoom, since factors below 1 count as 1.
  EXPECT_EQ(0.0f, ex->GetOpticalZoom());
  EXPECT_EQ(0.0f, ex->GetScreenScaleFactor(GVector3(0, 0, 10)));
  GVector2 screen;
  EXPECT_FALSE(ex->ProjectPoint(GVector3(0, 0, 1), screen));
  EXPECT_TRUE(ex->GetViewMatrix().IsIdentity());

  CCamera* camera = NewCamera();
  CountingTransform* transform = GMemNew<CountingTransform>(gmem, "", 0, "");
  ex->SetOpticalCamera(camera);
  EXPECT_FALSE(ex->CanUpdate());
  ex->SetTransform(transform);
  EXPECT_TRUE(ex->CanUpdate());
  EXPECT_TRUE(transform->GetIsActive());
  // Attaching activates the controller and notifies it exactly once.
  EXPECT_EQ(1, transform->activations);
  // One reference belongs to the test, the other to the wrapper.
  EXPECT_EQ(2, camera->GetRefCounter());
  // Equal addresses show that the wrapper hands out the camera's own matrix, not a copy.
  EXPECT_EQ(&camera->GetViewMatrix(), &ex->GetViewMatrix());

  ex->SetOpticalZoom(2.0f);
  EXPECT_EQ(2.0f, camera->GetOpticalZoom());
  ex->SetOpticalCamera(nullptr);  // the old camera's zoom goes back to 1
  EXPECT_EQ(1.0f, camera->GetOpticalZoom());
  // Detaching also gives back the wrapper's reference, and the test's own keeps the camera alive
  // for reuse below.
  EXPECT_EQ(1, camera->GetRefCounter());
  EXPECT_FALSE(ex->CanUpdate());

  // The width seen at depth 10 through a 90-degree square view.
  camera->SetProjPerspective(90, 1, 1, 100);
  camera->LookAt(GVector3(0, 0, 0), GVector3(0, 0, 1), GVector3(0, 1, 0));
  camera->SetViewport(0, 0, 100, 100);
  ex->SetOpticalCamera(camera);
  // Half the angle is 45 degrees, so the width is 2 * 10 * tan(45) = 20.
  EXPECT_NEAR(20.0f, ex->GetScreenScaleFactor(GVector3(0, 0, 10)), 1e-3f);
  transform->Release();
  ex->Release();
  // Releasing the wrapper must drop its hold on the camera that is still attached.
  EXPECT_EQ(1, camera->GetRefCounter());
  camera->Release();
}

}  // namespace
}  // namespace camera_test
}  // namespace ORV
