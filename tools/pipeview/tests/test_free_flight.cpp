// The viewer's free camera flown by scripted device input through the
// engine's input path: the device layer reads a scripted backend (whose
// mouse, like the platform's, hands over its movement once), the shipped
// action map turns it into actions, and the first-person camera moves.
// Directions are those of the right-handed scene data: looking along +Z
// with +Y up, the view's right is -X.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "FreeFlight.h"
#include "engine/runtime/InputData.h"
#include "engine/runtime/tests/FakeInputBackend.h"
#include "orv/FileSystemPC.h"

namespace {

using ORV::GVector3;

// The platform's mouse: movement adds up until a read takes it.
class ScriptedDevices : public rt_test::FakeInputBackend {
 public:
  bool ReadMouse(ORV::SMouseRead* out) override {
    *out = mouse;
    mouse.x = mouse.y = mouse.z = 0;
    return true;
  }
};

// One stretch of input: keys and the left button held for seconds, played
// as frames of the given length; the mouse moves once, in the first frame.
struct Stretch {
  std::vector<const char*> keys;
  float seconds = 0.0f;
  float frame = 1.0f / 60.0f;
  int32_t dx = 0, dy = 0;
  bool button = false;
};

class FreeFlightTest : public ::testing::Test {
 protected:
  static constexpr float kSpeed = 20.0f;

  void SetUp() override {
    m_pPrevious = ORV::GetCurrentFileSystem();
    m_files.Initialize();
    m_input.SetBackend(&m_devices);
    ASSERT_TRUE(m_input.InitializeDevices());
    for (ORV::eEngineInputDevice kind : {ORV::eEngineInputDevice_Keyboard, ORV::eEngineInputDevice_Mouse}) {
      ORV::IInput* device = m_input.Create(kind);
      ASSERT_NE(device, nullptr);
      device->Release();  // the manager keeps its own
    }
    ASSERT_TRUE(m_flight.Start(m_input, FLIGHT_MAP_SOURCE, kSpeed));
    m_flight.Place(GVector3(0, 0, 0), GVector3(0, 0, 1));
  }
  void TearDown() override {
    m_files.Destroy();
    ORV::SetCurrentFileSystem(m_pPrevious);
  }

  // Plays a stretch as the viewer's loop does: the devices hold the
  // frame's state, the flight steps through the frame's time.
  void Play(const Stretch& s) {
    std::memset(m_devices.keys, 0, sizeof m_devices.keys);
    for (const char* key : s.keys) m_devices.keys[ORV::FindInputDataByName(key)->code] = 0x80;
    m_devices.mouse.x += s.dx;
    m_devices.mouse.y += s.dy;
    m_devices.mouse.buttons[0] = s.button ? 0x80 : 0;
    const int frames = static_cast<int>(std::lround(s.seconds / s.frame));
    for (int i = 0; i < frames; ++i) m_flight.Advance(s.frame);
  }
  GVector3 Eye() const { return m_flight.GetCamera()->GetWorldMatrix().GetTranslation(); }
  GVector3 Forward() const {
    GVector3 z = m_flight.GetCamera()->GetWorldMatrix().GetZAxis();
    return z * (1.0f / z.Length());
  }

  ORV::IFileSystem* m_pPrevious = nullptr;
  ORV::CFileSystem m_files;
  ScriptedDevices m_devices;  // outlives the input manager reading it
  ORV::CInputManager m_input;
  FreeFlight m_flight;
};

void ExpectNear(const GVector3& actual, const GVector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(FreeFlightTest, ScriptedKeysAndMouseFlyTheCamera) {
  const float s5 = std::sin(5.0f * 3.14159265f / 180.0f), c5 = std::cos(5.0f * 3.14159265f / 180.0f);
  struct Step {
    Stretch input;
    GVector3 eye, forward;
  } script[] = {
      {{{"KEYB_W"}, 1.0f, 1.0f / 30}, {0, 0, 20}, {0, 0, 1}},  // a second forward at 20 m/s
      {{{}, 0.5f}, {0, 0, 20}, {0, 0, 1}},                      // let go: it stops at once
      {{{}, 1.0f / 60, 1.0f / 60, 450, 0, true}, {0, 0, 20}, {-1, 0, 0}},  // dragged right: a quarter turn right
      {{{}, 0.1f, 1.0f / 60, 200, 300, false}, {0, 0, 20}, {-1, 0, 0}},    // moved without the button
      {{{"KEYB_UP"}, 0.5f}, {-10, 0, 20}, {-1, 0, 0}},          // along the new view
      {{{"KEYB_D"}, 0.5f}, {-10, 0, 10}, {-1, 0, 0}},           // its right is now -Z
      {{{"KEYB_E"}, 0.25f}, {-10, 5, 10}, {-1, 0, 0}},
      {{{"KEYB_A", "KEYB_NEXT"}, 0.25f}, {-10, 0, 15}, {-1, 0, 0}},
      {{{}, 1.0f / 60, 1.0f / 60, 0, 25, true}, {-10, 0, 15}, {-c5, -s5, 0}},  // dragged down: looks down 5 degrees
      {{{"KEYB_S"}, 0.5f}, {-10 + 10 * c5, 10 * s5, 15}, {-c5, -s5, 0}},     // backs up along the view
  };
  for (size_t i = 0; i < sizeof script / sizeof script[0]; ++i) {
    SCOPED_TRACE(i);
    Play(script[i].input);
    ExpectNear(Eye(), script[i].eye, 2e-3f);
    ExpectNear(Forward(), script[i].forward, 1e-3f);
  }
}

TEST_F(FreeFlightTest, AHeldKeyCoversTheSameDistanceAtAnyFrameRate) {
  struct Case {
    float frame, seconds;
    float distance;
  } cases[] = {
      {1.0f / 144, 1.0f, 20.0f},  // frames shorter than a step
      {1.0f / 60, 1.0f, 20.0f},
      {0.1f, 1.0f, 20.0f},        // several steps a frame
      {0.5f, 1.0f, 20.0f},        // as long as a stall may be
      {2.0f, 2.0f, 10.0f},        // longer: half a second is caught up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    m_flight.Place(GVector3(0, 0, 0), GVector3(0, 0, 1));
    Play({{"KEYB_W"}, c.seconds, c.frame});
    Play({{}, 0.1f});  // what the last frame left over runs out
    EXPECT_NEAR(Eye().z, c.distance, 0.2f);
  }
}

TEST_F(FreeFlightTest, AMouseDragTurnsByItsPixelsAtAnyFrameRate) {
  // A drag of 50 pixels is a turn of 10 degrees to the right, read whole
  // by the first step after it, also when frames come faster than steps.
  for (float frame : {1.0f / 60, 0.25f, 0.004f}) {
    SCOPED_TRACE(frame);
    m_flight.Place(GVector3(0, 0, 0), GVector3(0, 0, 1));
    Play({{}, frame, frame, 50, 0, true});
    Play({{}, 0.1f, 1.0f / 60, 0, 0, true});
    EXPECT_NEAR(m_flight.GetCamera()->GetYaw(), -10.0f, 1e-3f);
    ExpectNear(Eye(), GVector3(0, 0, 0), 1e-5f);
  }
}

}  // namespace
