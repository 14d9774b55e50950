// Camera controllers driven by recorded action values: an action map written
// for the test is loaded into an input manager, and each step sets the
// actions' values as the per-frame evaluation would before the update.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "ScratchMapFiles.h"
#include "engine/runtime/CameraTransformBase.h"
#include "engine/runtime/CameraObjectParts.h"
#include "engine/runtime/CameraTransformInput.h"
#include "engine/runtime/FirstPersonCamera.h"
#include "engine/runtime/FirstPersonCameraTransform.h"
#include "engine/runtime/InputManager.h"
#include "engine/runtime/OrbitCameraTransform.h"
#include "engine/runtime/PanCameraTransform.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CameraEX.h"
#include "engine/scene/SceneRegistration.h"
#include "orv/ClassIds.h"
#include "orv/Registry.h"
#include "orv/Hash.h"
#include "orv/Memory.h"

namespace ORV {
namespace {

const char* const kCameraActions[] = {
    "CAM_ZOOM",       "CAM_ZOOMIN",      "CAM_ZOOMOUT",     "CAM_STRAFE_LEFT", "CAM_STRAFE_RIGHT", "CAM_MOVE_FORWARD",
    "CAM_MOVE_BACKWARD", "CAM_MOVE_UP",  "CAM_MOVE_DOWN",   "CAM_PAN_X",       "CAM_PAN_Y",        "CAM_YAW",
    "CAM_PITCH",      "MOUSE_DRAG_X",    "MOUSE_DRAG_Y",    "CAM_YAW_RIGHT",   "CAM_YAW_LEFT",     "CAM_PITCH_DOWN",
    "CAM_PITCH_UP",   "BUTTON_DOWN",     "SCREEN_X",        "SCREEN_Y",        "ZOOM",
    "CAM_INVERT_PITCH"};

class CameraTransforms : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string actions;
    for (const char* name : kCameraActions)
      actions += std::string("<ACTION name=\"") + name + "\"><BUTTON><VALUE>KEYB_A</VALUE></BUTTON></ACTION>";
    mapFile = files.Write("camera.xml", "<?xml version=\"1.0\"?>\n<MAP name=\"cam\">" + actions + "</MAP>");
    optical = static_cast<CCamera*>(CCamera::Create());
    optical->SetCoordSystemType(eCoordSystem_RightHanded);
    camera = GMemNew<CCameraEX>(gmem, __FILE__, __LINE__, __func__);
    camera->SetOpticalCamera(optical);
  }
  void TearDown() override {
    camera->Release();
    optical->Release();
  }

  // Sets the values of one recorded step; every other action reads 0.
  void Step(const std::map<std::string, int32_t>& values,
            const char* mapName = CameraTransformInput::kDefaultActionMap) {
    const int id = input.FindActionMap(mapName, 0);
    ASSERT_GE(id, 0);
    for (const char* name : kCameraActions) {
      SInputAction* action = input.GetActionByHash(id, Hash64(name));
      ASSERT_NE(action, nullptr) << name;
      auto it = values.find(name);
      action->value = it == values.end() ? 0 : it->second;
    }
  }
  template <class T>
  T* Attach() {
    T* transform = GMemNew<T>(gmem, __FILE__, __LINE__, __func__);
    EXPECT_TRUE(transform->Initialize(input, mapFile.c_str(), nullptr));
    camera->SetTransform(transform);
    transform->Release();
    return transform;
  }
  GVector3 Position() const { return camera->GetWorldMatrix().GetTranslation(); }

  rt_test::ScratchMapFiles files;
  std::string mapFile;
  CInputManager input;
  CCamera* optical = nullptr;
  CCameraEX* camera = nullptr;
};

void ExpectNear(const GVector3& actual, const GVector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(CameraTransforms, InitializeFindsALoadedMapOrLoadsItOnce) {
  CCameraTransformBase* first = Attach<CCameraTransformBase>();
  EXPECT_STREQ(first->GetActionMapName().c_str(), "CameraTransformActions");
  const int32_t index = first->GetActionMapIndex();
  EXPECT_GE(index, 0);
  // A second controller finds the map already there, even with no file.
  CPanCameraTransform pan;
  EXPECT_TRUE(pan.Initialize(input, nullptr, nullptr));
  EXPECT_EQ(pan.GetActionMapIndex(), index);
  // A map that is neither loaded nor loadable leaves the controller idle.
  COrbitCameraTransform orbit;
  EXPECT_FALSE(orbit.Initialize(input, "/nonexistent/orbit.xml", "OrbitActions"));
  EXPECT_EQ(orbit.GetActionMapIndex(), -1);
  orbit.SetIsActive(true);
  EXPECT_FALSE(orbit.Update(*camera, input, 0.1f));
}

TEST_F(CameraTransforms, FreeFlyStepsAlongTheDiagonalWhateverTheFrameTime) {
  CCameraTransformBase* freeFly = Attach<CCameraTransformBase>();
  freeFly->SetScalers(2.0f, 1.0f);
  optical->SetOpticalZoom(2.0f);
  const float step = 2.0f / 2.0f / std::sqrt(2.0f);  // scaler over zoom, along the diagonal
  for (float dt : {0.01f, 1.0f}) {
    camera->LookAtWorld(GVector3(0, 0, 0), GVector3(0, 0, 1), GVector3(0, 1, 0));
    Step({{"CAM_MOVE_FORWARD", 1}, {"CAM_STRAFE_RIGHT", 1}});
    EXPECT_TRUE(freeFly->Update(*camera, input, dt));
    EXPECT_TRUE(freeFly->IsUpdated());
    ExpectNear(Position(), GVector3(step, 0, step));
    // The optical camera follows the camera object.
    ExpectNear(optical->GetWorldMatrix().GetTranslation(), GVector3(step, 0, step));
  }
  // No input: nothing moves and the update mark stays clear.
  Step({});
  EXPECT_TRUE(freeFly->Update(*camera, input, 0.1f));
  EXPECT_FALSE(freeFly->IsUpdated());
  ExpectNear(Position(), GVector3(step, 0, step));
}

TEST_F(CameraTransforms, FreeFlyYawTurnsTheForwardAxis) {
  CCameraTransformBase* freeFly = Attach<CCameraTransformBase>();
  camera->LookAtWorld(GVector3(0, 0, 0), GVector3(0, 0, 1), GVector3(0, 1, 0));
  // -v / 100 radians: a value of -157.08 turns a quarter about +Y.
  Step({{"CAM_YAW", -157}});
  ASSERT_TRUE(freeFly->Update(*camera, input, 0.1f));
  const GVector3 forward = camera->GetWorldMatrix().GetZAxis();
  EXPECT_NEAR(std::fabs(forward.x), 1.0f, 1e-2f);
  EXPECT_NEAR(forward.z, 0.0f, 1e-2f);
  ExpectNear(Position(), GVector3(0, 0, 0));
}

TEST_F(CameraTransforms, ZoomNotchesAndKeys) {
  CCameraTransformBase* freeFly = Attach<CCameraTransformBase>();
  freeFly->SetZoomStep(0.5f);
  struct Case {
    std::map<std::string, int32_t> values;
    float zoom;  // from 2
  } cases[] = {
      {{{"CAM_ZOOM", 240}}, 3.0f},                          // two notches
      {{{"CAM_ZOOM", 100}, {"CAM_ZOOMIN", 1}}, 2.5f},      // under a notch: the keys decide
      {{{"CAM_ZOOM", -120}, {"CAM_ZOOMIN", 1}}, 1.5f},     // a notch wins over the keys
      {{{"CAM_ZOOMOUT", 1}}, 1.5f},
      {{}, 2.0f},
  };
  for (const Case& c : cases) {
    optical->SetOpticalZoom(2.0f);
    Step(c.values);
    freeFly->Update(*camera, input, 0.1f);
    EXPECT_FLOAT_EQ(optical->GetOpticalZoom(), c.zoom);
  }
}

TEST_F(CameraTransforms, MouseDragReplacesTheKeys) {
  struct Case {
    int32_t x, y;
    GVector3 moved;  // along X with modifier 4
  } cases[] = {
      {10, -30, GVector3(-20, 0, 0)},  // the larger axis gives the sign, the mean the size
      {30, -10, GVector3(20, 0, 0)},
      {0, 0, GVector3(0, 0, 1)},       // no drag: the forward key stays
  };
  CCameraTransformBase* freeFly = Attach<CCameraTransformBase>();
  freeFly->SetTransformModifier(static_cast<eCameraTransformModifier>(4));
  for (const Case& c : cases) {
    camera->LookAtWorld(GVector3(0, 0, 0), GVector3(0, 0, 1), GVector3(0, 1, 0));
    Step({{"MOUSE_DRAG_X", c.x}, {"MOUSE_DRAG_Y", c.y}, {"CAM_MOVE_FORWARD", 1}});
    freeFly->Update(*camera, input, 0.1f);
    // The step is always the translation scaler along the input direction.
    const GVector3 expected = CameraTransformInput::NormalizedOrZero(c.moved);
    ExpectNear(freeFly->GetTranslationInput(), c.moved);
    ExpectNear(Position(), expected);
  }
}

TEST_F(CameraTransforms, FirstPersonVelocityDecaysToRestAndAnglesWrapOnce) {
  CFirstPersonCameraTransform* fps = Attach<CFirstPersonCameraTransform>();
  camera->LookAtWorld(GVector3(0, 0, 0), GVector3(0, 0, 1), GVector3(0, 1, 0));
  Step({{"CAM_MOVE_FORWARD", 30}});
  ASSERT_TRUE(fps->Update(*camera, input, 0.1f));  // velocity z = 30 * 0.1 = 3
  ExpectNear(Position(), GVector3(0, 0, 3));
  EXPECT_EQ(fps->GetVelocity().z, 0.0f);  // friction 100 over 0.1 s stops it, never reversing
  Step({});
  fps->Update(*camera, input, 0.1f);
  ExpectNear(Position(), GVector3(0, 0, 3));

  struct Wrap {
    float yaw, after;
  } wraps[] = {{370, 10}, {730, 370}, {-370, -10}, {90, 90}};
  for (const Wrap& w : wraps) {
    fps->SetAngles(w.yaw, 0);
    fps->FrameMove(*camera, 0.0f);
    EXPECT_FLOAT_EQ(fps->GetYaw(), w.after);
  }
  // Yaw 90 looks along +X.
  ExpectNear(fps->GetLookAt() - fps->GetPosition(), GVector3(1, 0, 0));
}

TEST_F(CameraTransforms, FirstPersonTurnsHonourTheDeadZoneAndHandedness) {
  CFirstPersonCameraTransform* fps = Attach<CFirstPersonCameraTransform>();
  fps->SetVelocityScale(GVector3(1, 1, 1), 10.0f, 10.0f);
  fps->SetDeadZone(5);
  Step({{"CAM_YAW", 4}, {"CAM_PITCH_UP", 6}});
  fps->Update(*camera, input, 1.0f);
  EXPECT_FLOAT_EQ(fps->GetYaw(), 0.0f);
  EXPECT_FLOAT_EQ(fps->GetPitch(), -60.0f);
  optical->SetCoordSystemType(eCoordSystem_LeftHanded);
  fps->SetAngles(0, 0);
  Step({{"CAM_YAW_RIGHT", 6}});
  fps->Update(*camera, input, 1.0f);
  EXPECT_FLOAT_EQ(fps->GetYaw(), -60.0f);
}

TEST_F(CameraTransforms, OrbitZoomAndDrag) {
  COrbitCameraTransform* orbit = Attach<COrbitCameraTransform>();
  EXPECT_FLOAT_EQ(orbit->GetRadius(), 0.9f);
  orbit->SetTarget(GVector3(0, 0, 0));
  EXPECT_FLOAT_EQ(orbit->GetRadius(), 10.0f);
  Step({{"ZOOM", -120}});
  orbit->Update(*camera, input, 0.1f);
  EXPECT_FLOAT_EQ(orbit->GetRadius(), 11.0f);
  ExpectNear(Position(), GVector3(0, 0, -11), 1e-3f);
  Step({{"ZOOM", 1 << 30}});
  orbit->Update(*camera, input, 0.1f);
  EXPECT_FLOAT_EQ(orbit->GetRadius(), 0.01f);

  orbit->SetWindow(800, 600, 10.0f);
  EXPECT_FALSE(orbit->OnBegin(800, 10));  // outside the window
  EXPECT_FALSE(orbit->IsBeingDragged());
  Step({{"BUTTON_DOWN", 1}, {"SCREEN_X", 400}, {"SCREEN_Y", 300}});
  orbit->Update(*camera, input, 0.1f);
  EXPECT_TRUE(orbit->IsBeingDragged());
  Step({{"BUTTON_DOWN", 1}, {"SCREEN_X", 600}, {"SCREEN_Y", 300}});
  orbit->Update(*camera, input, 0.1f);
  EXPECT_TRUE(orbit->IsUpdated());
  EXPECT_LT(orbit->GetQuaternion().w, 0.999f);  // turned
  Step({{"BUTTON_DOWN", 0}});
  orbit->Update(*camera, input, 0.1f);
  EXPECT_FALSE(orbit->IsBeingDragged());
  // Deactivation also ends a drag.
  orbit->OnBegin(10, 10);
  orbit->SetIsActive(false);
  EXPECT_FALSE(orbit->IsBeingDragged());
}

TEST_F(CameraTransforms, PanSlidesWithoutTurning) {
  CPanCameraTransform* pan = Attach<CPanCameraTransform>();
  pan->SetScalers(3.0f);
  camera->LookAtWorld(GVector3(0, 0, 0), GVector3(0, 0, 1), GVector3(0, 1, 0));
  const GVector3 forward = camera->GetWorldMatrix().GetZAxis();
  Step({{"CAM_PAN_Y", 7}});
  ASSERT_TRUE(pan->Update(*camera, input, 0.1f));
  ExpectNear(Position(), GVector3(0, 3, 0));
  ExpectNear(camera->GetWorldMatrix().GetZAxis(), forward);
  Step({});
  pan->Update(*camera, input, 0.1f);
  EXPECT_FALSE(pan->IsUpdated());
  ExpectNear(Position(), GVector3(0, 3, 0));
}

TEST_F(CameraTransforms, FirstPersonCameraLooksAndInvertsPitchOncePerPress) {
  CFirstPersonCamera* fps = static_cast<CFirstPersonCamera*>(CFirstPersonCamera::Create());
  ASSERT_NE(fps, nullptr);
  EXPECT_FALSE(fps->UpdateTransform(input, 0.1f));  // no map yet
  ASSERT_TRUE(fps->Initialize(input, mapFile.c_str()));
  ASSERT_TRUE(fps->Initialize(input, mapFile.c_str()));  // replaces the map it loaded
  const int id = input.FindActionMap(CFirstPersonCamera::kActionMapName, 0);
  input.UnloadActionMap(CFirstPersonCamera::kActionMapName, 0);
  EXPECT_EQ(input.FindActionMap(CFirstPersonCamera::kActionMapName, 0), -1);  // only one was loaded
  ASSERT_TRUE(fps->Initialize(input, mapFile.c_str()));
  EXPECT_GT(input.FindActionMap(CFirstPersonCamera::kActionMapName, 0), id);

  struct Look {
    GVector3 target;
    float yaw, pitch;
  } looks[] = {{GVector3(0, 0, 1), 0, 0}, {GVector3(1, 0, 0), 90, 0}, {GVector3(0, -1, 0), 0, 90}};
  for (const Look& l : looks) {
    fps->LookAt(GVector3(0, 0, 0), l.target, l.target.y != 0 ? GVector3(0, 0, 1) : GVector3(0, 1, 0));
    EXPECT_NEAR(fps->GetYaw(), l.yaw, 1e-3f);
    EXPECT_NEAR(fps->GetPitch(), l.pitch, 1e-3f);
  }

  // Held over three updates, released, pressed again.
  const int32_t presses[] = {1, 1, 1, 0, 1};
  const float signs[] = {-1, -1, -1, -1, 1};
  for (size_t i = 0; i < 5; ++i) {
    Step({{"CAM_INVERT_PITCH", presses[i]}}, CFirstPersonCamera::kActionMapName);
    ASSERT_TRUE(fps->UpdateTransform(input, 0.1f));
    EXPECT_EQ(fps->GetPitchSign(), signs[i]) << i;
  }
  // The velocity moves the stored position and decays.
  fps->LookAt(GVector3(0, 0, 0), GVector3(0, 0, 1), GVector3(0, 1, 0));
  Step({{"CAM_MOVE_FORWARD", 20}}, CFirstPersonCamera::kActionMapName);
  fps->UpdateTransform(input, 0.1f);
  ExpectNear(fps->GetPosition(), GVector3(0, 0, 2));
  ExpectNear(fps->GetWorldMatrix().GetTranslation(), GVector3(0, 0, 2));
  EXPECT_EQ(fps->GetVelocity().z, 0.0f);
  fps->Release();
}

TEST_F(CameraTransforms, CameraObjectsComeFromTheRegistryReady) {
  RegisterSceneClasses();
  RegisterCameraControllerClasses();
  TRegistry<CObject3d>* objects = TRegistry<CObject3d>::GetInstance();
  ASSERT_NE(objects, nullptr);
  for (uint32_t id : {ClassId::CFirstPersonCameraEX, ClassId::COrbitCameraEX, ClassId::CPanCameraEX}) {
    TRegistry<CObject3d>::CreateFunc create = objects->GetCreateFunc(id);
    ASSERT_NE(create, nullptr) << std::hex << id;
    CObject3d* object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassId(), id);
    CCameraEX* ex = static_cast<CCameraEX*>(object);
    EXPECT_TRUE(ex->IsReady());
    ASSERT_NE(ex->GetOpticalCamera(), nullptr);
    EXPECT_EQ(ex->GetOpticalCamera()->GetRefCounter(), 1);  // the object's own
    EXPECT_EQ(ex->GetTransform()->GetRefCounter(), 1);
    EXPECT_TRUE(ex->GetTransform()->GetIsActive());
    object->Release();
  }
  TRegistry<CObject3d>::CreateFunc create = objects->GetCreateFunc(ClassId::CFirstPersonCamera);
  ASSERT_NE(create, nullptr);
  CObject3d* camera = create();
  EXPECT_EQ(camera->GetClassId(), ClassId::CFirstPersonCamera);
  camera->Release();
}

}  // namespace
}  // namespace ORV
