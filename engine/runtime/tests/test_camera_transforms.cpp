// Camera controllers driven by recorded action values: an action map written
// for the test is loaded into an input manager, and each step sets the
// actions' values as the per-frame evaluation would before the update.
// Recorded device input (keys, mouse moves, wheel, button and cursor through
// the scripted input backend) then drives them through the whole chain:
// device read, action-map evaluation, controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FakeInputBackend.h"
#include "ScratchMapFiles.h"
#include "engine/runtime/CameraTransformBase.h"
#include "engine/runtime/CameraObjectParts.h"
#include "engine/runtime/CameraTransformInput.h"
#include "engine/runtime/FirstPersonCamera.h"
#include "engine/runtime/FirstPersonCameraTransform.h"
#include "engine/runtime/InputData.h"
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
  rt_test::FakeInputBackend backend;  // for recorded device input; outlives the manager using it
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

// One frame of recorded device input.
struct DeviceFrame {
  std::vector<const char*> keys;  // held
  int32_t dx = 0, wheel = 0;      // mouse movement and wheel since the last frame
  bool button = false;            // mouse button 0
  int32_t cursorX = 0, cursorY = 0;
};

class RecordedCameraInput : public CameraTransforms {
 protected:
  void SetUp() override {
    CameraTransforms::SetUp();
    const char* const bindings[][2] = {
        {"CAM_MOVE_FORWARD", "KEYB_W"}, {"CAM_STRAFE_RIGHT", "KEYB_D"}, {"CAM_ZOOMIN", "KEYB_ADD"},
        {"CAM_YAW", "MOUSE_X"},         {"CAM_ZOOM", "MOUSE_Z"},        {"ZOOM", "MOUSE_Z"},
        {"BUTTON_DOWN", "MOUSE_BUTT_0"}, {"SCREEN_X", "MOUSE_SCREEN_X"}, {"SCREEN_Y", "MOUSE_SCREEN_Y"}};
    std::string actions;
    for (const auto& b : bindings)
      actions += std::string("<ACTION name=\"") + b[0] + "\"><BUTTON><VALUE>" + b[1] + "</VALUE></BUTTON></ACTION>";
    mapFile = files.Write("devices.xml", "<?xml version=\"1.0\"?>\n<MAP name=\"cam\">" + actions + "</MAP>");
    input.SetBackend(&backend);
    ASSERT_TRUE(input.InitializeDevices());
    for (eEngineInputDevice kind : {eEngineInputDevice_Keyboard, eEngineInputDevice_Mouse}) {
      IInput* device = input.Create(kind);
      ASSERT_NE(device, nullptr);
      device->Release();  // the manager keeps its own
    }
  }
  // Plays one frame: the devices read it, the maps evaluate it, the camera
  // object runs its controller.
  void Play(const DeviceFrame& f) {
    std::memset(backend.keys, 0, sizeof backend.keys);
    for (const char* key : f.keys) backend.keys[FindInputDataByName(key)->code] = 0x80;
    backend.mouse = SMouseRead{};
    backend.mouse.x = f.dx;
    backend.mouse.z = f.wheel;
    backend.mouse.buttons[0] = f.button ? 0x80 : 0;
    backend.cursorX = f.cursorX;
    backend.cursorY = f.cursorY;
    input.Update();
    camera->UpdateCameraTransform(input, 1.0f / 60.0f);
  }
};

TEST_F(RecordedCameraInput, FreeFlyFollowsKeysMouseAndWheel) {
  CCameraTransformBase* freeFly = Attach<CCameraTransformBase>();
  freeFly->SetZoomStep(0.5f);
  camera->LookAtWorld(GVector3(0, 0, 0), GVector3(0, 0, 1), GVector3(0, 1, 0));
  const float d = 1.0f / std::sqrt(2.0f);
  struct Frame {
    DeviceFrame frame;
    GVector3 move;  // expected, along the camera's axes before the frame (x right, y up, z forward)
    float turn;     // expected angle between the forward axes before and after, radians
    float zoom;     // expected after the frame
  } frames[] = {
      {{{"KEYB_W"}}, {0, 0, 1}, 0, 1},
      {{{"KEYB_W", "KEYB_D"}}, {d, 0, d}, 0, 1},  // one unit along the diagonal
      {{}, {0, 0, 0}, 0, 1},
      {{{}, -157}, {0, 0, 0}, 1.57f, 1},          // yaw of 1.57 rad, no move
      {{{"KEYB_W"}}, {0, 0, 1}, 0, 1},            // along the turned forward axis
      {{{}, 0, 240}, {0, 0, 0}, 0, 2},            // two wheel notches of 0.5
      {{{"KEYB_W"}}, {0, 0, 0.5f}, 0, 2},         // the step shrinks with the zoom
      {{{"KEYB_ADD"}}, {0, 0, 0}, 0, 2.5f},
  };
  for (size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i) {
    SCOPED_TRACE(i);
    const Frame& s = frames[i];
    const GMatrix before = camera->GetWorldMatrix();
    Play(s.frame);
    const GMatrix& after = camera->GetWorldMatrix();
    const GVector3 expected = before.GetTranslation() + before.GetXAxis() * s.move.x + before.GetYAxis() * s.move.y +
                              before.GetZAxis() * s.move.z;
    ExpectNear(after.GetTranslation(), expected);
    const float cosTurn = before.GetZAxis() * after.GetZAxis();
    EXPECT_NEAR(cosTurn, std::cos(s.turn), 1e-3f);
    EXPECT_NEAR(after.GetZAxis().y, 0.0f, 1e-4f) << "yaw keeps the forward axis level";
    EXPECT_FLOAT_EQ(optical->GetOpticalZoom(), s.zoom);
    EXPECT_EQ(freeFly->IsUpdated(), s.move != GVector3(0, 0, 0) || s.turn != 0) << "moved or turned";
  }
}

TEST_F(RecordedCameraInput, OrbitDragsWithTheButtonAndZoomsWithTheWheel) {
  COrbitCameraTransform* orbit = Attach<COrbitCameraTransform>();
  orbit->SetWindow(800, 600, 10.0f);
  orbit->SetTarget(GVector3(0, 0, 0));
  const GVector3 start(0, 0, -10);
  struct Frame {
    DeviceFrame frame;
    bool dragging;
    float radius;
    float angle;  // between the start position and the camera's, degrees
  } frames[] = {
      {{{}, 0, 0, false, 400, 300}, false, 10, 0},  // the refresh places the camera
      {{{}, 0, 0, true, 400, 300}, true, 10, 0},    // pressed at the window's centre
      // 200 pixels right: the ball point turns by 30 degrees, the view by 60
      {{{}, 0, 0, true, 600, 300}, true, 10, 60},
      {{{}, 0, 0, false, 600, 300}, false, 10, 60},  // released: the drag ends where it was
      {{{}, 0, -120, false, 600, 300}, false, 11, 60},
      {{{}, 0, 0, true, 900, 10}, false, 11, 60},    // pressed outside the window: no drag
      {{{}, 0, 0, true, 100, 300}, true, 11, 60},    // held and back inside: a new drag starts there
  };
  for (size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i) {
    SCOPED_TRACE(i);
    const Frame& s = frames[i];
    Play(s.frame);
    EXPECT_EQ(orbit->IsBeingDragged(), s.dragging);
    EXPECT_FLOAT_EQ(orbit->GetRadius(), s.radius);
    const GVector3 at = Position();
    EXPECT_NEAR(at.Length(), s.radius, 1e-3f);
    EXPECT_NEAR(at.y, 0.0f, 1e-3f) << "a sideways drag turns about the vertical";
    const float cosAngle = (at * start) / (at.Length() * start.Length());
    EXPECT_NEAR(std::acos(std::min(1.0f, cosAngle)) * 57.29578f, s.angle, 0.05f);
  }
}

}  // namespace
}  // namespace ORV
