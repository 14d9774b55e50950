// The input device layer and the input manager against a scripted backend:
// thumb normalisation, triggers, hats, the button-state rules of every
// device kind, motors, pad users, hot-plug and map connection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FakeInputBackend.h"
#include "ScratchMapFiles.h"
#include "engine/runtime/InputManager.h"
#include "orv/Hash.h"

namespace input_devices_test {

namespace {

using namespace ORV;
using rt_test::FakeInputBackend;

// An unknown name is reported here with its text, and the null pointer is still returned to the
// caller. EXPECT is used because gtest's ASSERT macros only work in functions that return void.
const SInputDataFormat* Entry(const char* name) {
  const SInputDataFormat* e = FindInputDataByName(name);
  EXPECT_NE(e, nullptr) << name;
  return e;
}

// Each test gets its own backend and manager. A test scripts the backend, calls Start, registers
// devices, then calls Update before it reads buttons, because a change in the backend reaches Read
// only through a poll.
class InputDevices : public ::testing::Test {
 protected:
  void SetUp() override { manager.SetBackend(&backend); }
  // A failing ASSERT leaves only this helper, not the test that called it.
  void Start() { ASSERT_TRUE(manager.InitializeDevices()); }
  // Pads have no device object, so null is the expected answer here. Tests look at the pad list to
  // see what was found.
  void RegisterPads() { EXPECT_EQ(manager.Create(eEngineInputDevice_Pads), nullptr); }
  // As the engine registers a device: the caller's reference goes at once.
  bool Register(eEngineInputDevice kind) {
    // Create hands the caller a reference. Releasing it at once leaves the device registered,
    // since the tests go on reading its keys afterwards.
    IInput* device = manager.Create(kind);
    if (device) device->Release();
    return device != nullptr;
  }
  int Read(const char* name, int pad = 0) {
    return CInputManager::GetButtonState(Entry(name), pad, nullptr, &manager);
  }
  // The pointer is not checked, so the index must be one that registration has filled.
  const SJoyState& Pad(int i) { return *manager.GetDevices()->GetPad(i); }

  // Declared before the manager so that it is destroyed after it; the manager holds a pointer to
  // this object from SetUp on.
  FakeInputBackend backend;
  CInputManager manager;
};

// The result starts at zero on the edge of the dead zone and is scaled over the travel that
// remains. With zone 7849 that travel is 32767 - 7849 = 24918, so 7850 gives 1/24918. The value
// -32768 has one step more than 32767 but must still give exactly -1.
TEST(InputThumb, NormalisesOutsideTheDeadZone) {
  struct Case {
    int16_t value;
    uint16_t zone;
    float expected;
  } cases[] = {
      {7849, 7849, 0.0f},  {-7849, 7849, 0.0f}, {0, 7849, 0.0f},      {32767, 7849, 1.0f},
      {-32768, 7849, -1.0f}, {32767, 8689, 1.0f}, {-32768, 300, -1.0f}, {7850, 7849, 1.0f / 24918.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CDX9InputManager::NormaliseThumb(c.value, c.zone), c.expected) << c.value << " / " << c.zone;
}

TEST_F(InputDevices, CommonLayoutPadReadsByTheTable) {
  // The last six values are left trigger, right trigger, left stick x and y, then right stick x
  // and y.
  backend.pads[0].state = SControllerRead{kPadA | kPadDPadLeft | kPadRightShoulder | kPadLeftThumb, 255, 40,
                                          32767, -32768, 0, 20000};
  Start();
  RegisterPads();
  manager.Update();
  // Analogue values are scaled to 127 and truncated: a right trigger of 40 gives 40 * 127 / 255 =
  // 19, and a right stick y of 20000 gives 11311 / 24078 * 127, which is 59. The full negative
  // left y reads as -127 on the axis but as a positive 127 on JOY_LSTICK_DOWN.
  struct Case {
    const char* name;
    int expected;
  } cases[] = {
      {"JOY_X", 127},          {"JOY_Y", -127},          {"JOY_RX", 0},
      {"JOY_RY", static_cast<int>(CDX9InputManager::NormaliseThumb(20000, 8689) * 127.0f)},
      {"JOY_BUTT_A", 127},     {"JOY_BUTT_B", 0},        {"JOY_DPAD_LEFT", 127},
      {"JOY_DPAD_UP", 0},      {"JOY_BUTT_RB", 127},     {"JOY_BUTT_LB", 0},
      {"JOY_LSTICK_BUTT", 127}, {"JOY_BUTT_LT", 127},    {"JOY_BUTT_RT", 40 * 127 / 255},
      {"JOY_LSTICK_RIGHT", 127}, {"JOY_LSTICK_LEFT", 0}, {"JOY_LSTICK_DOWN", 127},
      {"JOY_LSTICK_UP", 0},    {"JOY_Z", 0},             {"JOY_SLIDER_0", 0},
      {"JOY_BUTT_0_A", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.name), c.expected) << c.name;
  // Beyond the pad list, or through no pad at all: nothing.
  EXPECT_EQ(Read("JOY_BUTT_A", 1), 0);
  EXPECT_EQ(Read("JOY_BUTT_A", -1), 0);
}

TEST_F(InputDevices, TriggerAboveThirtyIsPressedForOnePollOnly) {
  backend.pads[0].state.leftTrigger = 20;
  Start();
  RegisterPads();
  // The steps depend on their order. 31 is the first value that counts as held, and its second
  // poll is no longer a press. 30 releases the trigger, which is why 200 is a new press.
  struct Step {
    uint8_t trigger;
    bool held, pressed;
  } steps[] = {{20, false, false}, {31, true, true}, {31, true, false}, {30, false, false}, {200, true, true}};
  for (const Step& s : steps) {
    backend.pads[0].state.leftTrigger = s.trigger;
    manager.Update();
    EXPECT_EQ(Pad(0).leftTriggerHeld, s.held) << int(s.trigger);
    EXPECT_EQ(Pad(0).leftTriggerPressed, s.pressed) << int(s.trigger);
  }
}

// Registration takes the current buttons as the starting state. A press is a button that is down
// now and was not down at the previous reading, so A is not reported, and adding B later reports B
// alone.
TEST_F(InputDevices, ButtonsHeldAtRegistrationAreNotPressedLater) {
  backend.pads[0].state.buttons = kPadA;
  Start();
  RegisterPads();
  manager.Update();
  EXPECT_EQ(Pad(0).pressedButtons, 0);
  backend.pads[0].state.buttons = kPadA | kPadB;
  manager.Update();
  EXPECT_EQ(Pad(0).pressedButtons, kPadB);
}

TEST_F(InputDevices, JoystickHatAxesButtonsAndSliders) {
  // The backend's number for the joystick is not its pad index: number 7 is the only device here,
  // so it becomes pad 0.
  FakeInputBackend::Joystick& j = backend.joysticks[7];
  j.state = FakeInputBackend::CentredJoystick();
  Start();
  RegisterPads();
  ASSERT_EQ(manager.GetDevices()->GetPadCount(), 1u);
  // Registration sets this on the device. An ordinary joystick gets 2000, a wheel 100.
  EXPECT_EQ(backend.joysticks[7].deadZone, 2000);

  // Angles are hundredths of a degree, clockwise from forward. A diagonal presses both neighbours,
  // so 4500 gives forward and right. Both 0xFFFF and kHatCentred mean that no direction is
  // pressed.
  struct Hat {
    uint32_t angle;
    int forward, backward, left, right;
  } hats[] = {
      {0, 127, 0, 0, 0},         {4500, 127, 0, 0, 127},   {9000, 0, 0, 0, 127},  {13500, 0, 127, 0, 127},
      {18000, 0, 127, 0, 0},     {22500, 0, 127, 127, 0},  {27000, 0, 0, 127, 0}, {31500, 127, 0, 127, 0},
      {0xFFFF, 0, 0, 0, 0},      {kHatCentred, 0, 0, 0, 0},
  };
  for (const Hat& h : hats) {
    backend.joysticks[7].state.hats[0] = h.angle;
    manager.Update();
    EXPECT_EQ(Read("JOY_POV_FORWARD"), h.forward) << h.angle;
    EXPECT_EQ(Read("JOY_POV_BACKWARD"), h.backward) << h.angle;
    EXPECT_EQ(Read("JOY_POV_LEFT"), h.left) << h.angle;
    EXPECT_EQ(Read("JOY_POV_RIGHT"), h.right) << h.angle;
  }

  SJoystickRead& s = backend.joysticks[7].state;
  s.axes[0] = -100;
  s.axes[5] = 60;
  s.sliders[1] = -30;
  s.buttons[15] = 0x80;
  s.buttons[16] = 0x80;  // beyond the sixteen the table names
  manager.Update();
  // An axis can be read whole or by halves, and both halves are reported as positive numbers. An x
  // of -100 gives JOY_X -100, JOY_XL 100 and JOY_XH 0; the sliders follow the same rule.
  struct Case {
    const char* name;
    int expected;
  } cases[] = {{"JOY_X", -100}, {"JOY_XL", 100}, {"JOY_XH", 0},       {"JOY_RZ", 60},      {"JOY_RZH", 60},
               {"JOY_RZL", 0},  {"JOY_BUTT_15", 127}, {"JOY_BUTT_14", 0}, {"JOY_SLIDER_1", -30}, {"JOY_SLIDER_1L", 30},
               {"JOY_SLIDER_1H", 0}, {"JOY_BUTT_0_A", 0}};
  for (const Case& c : cases) EXPECT_EQ(Read(c.name), c.expected) << c.name;
}

TEST_F(InputDevices, WheelJoystickGetsTheNarrowDeadZone) {
  // Must be set before RegisterPads, because the dead zone is chosen during registration.
  backend.joysticks[3].wheel = true;
  backend.joysticks[3].state = FakeInputBackend::CentredJoystick();
  Start();
  RegisterPads();
  EXPECT_EQ(backend.joysticks[3].deadZone, 100);
  EXPECT_TRUE(manager.IsPadWheel(0));
}

TEST_F(InputDevices, KeyboardAndMouseByTheTable) {
  Start();
  ASSERT_TRUE(Register(eEngineInputDevice_Keyboard));
  // The reference is kept, unlike in Register, so that the test can ask the device itself whether
  // it is active.
  IInput* mouse = manager.Create(eEngineInputDevice_Mouse);
  ASSERT_NE(mouse, nullptr);
  EXPECT_TRUE(mouse->IsActive());
  // The index is the key's code in the button table, and the value 0x80 marks the key as down.
  backend.keys[0] = 0x80;    // KEYB_ESCAPE
  backend.keys[143] = 0x80;  // KEYB_MEDIASELECT
  backend.mouse = SMouseRead{-5, 7, 240, {0x80, 0, 0, 0, 0, 0, 0, 0x80}};
  manager.Update();
  struct Case {
    const char* name;
    int expected;
  } cases[] = {{"KEYB_ESCAPE", 127}, {"KEYB_MEDIASELECT", 127}, {"KEYB_1", 0}, {"NULL", 0},
               {"MOUSE_X", -5},      {"MOUSE_Y", 7},            {"MOUSE_Z", 240},
               {"MOUSE_BUTT_0", 127}, {"MOUSE_BUTT_1", 0},      {"MOUSE_BUTT_7", 127},
               {"MOUSE_SCREEN_X", 10}, {"MOUSE_SCREEN_Y", 20}};
  for (const Case& c : cases) EXPECT_EQ(Read(c.name), c.expected) << c.name;
  // The codes without a name: the signed halves of the movement.
  struct Code {
    // Codes 11 to 16 are the negative and positive halves of x, y and z in turn. Unlike the
    // joystick halves they keep their sign: x is -5, so 11 gives -5 and 12 gives 0, while y is 7,
    // so 13 gives 0 and 14 gives 7.
    int code, expected;
  } codes[] = {{11, -5}, {12, 0}, {13, 0}, {14, 7}, {15, 0}, {16, 240}, {19, 0}};
  for (const Code& c : codes) {
    // These codes cannot be found by name, so the entry is built by hand from a code and a device
    // kind.
    SInputDataFormat button{c.code, eInputData_Mouse, "code"};
    EXPECT_EQ(CInputManager::GetButtonState(&button, 0, nullptr, &manager), c.expected) << c.code;
  }
  // A code past the end of the keyboard must read as not pressed.
  SInputDataFormat outside{300, eInputData_Keyboard, "outside"};
  EXPECT_EQ(CInputManager::GetButtonState(&outside, 0, nullptr, &manager), 0);
  mouse->Release();
  manager.Terminate();
  EXPECT_FALSE(mouse->IsActive());
}

TEST_F(InputDevices, MotorsFollowTheMotorMask) {
  backend.pads[0].state = SControllerRead{};
  Start();
  RegisterPads();
  CGrowableArray<float> speeds;
  speeds.push_back(0.5f);
  speeds.push_back(1.0f);
  // Bit clear: true, nothing sent.
  EXPECT_TRUE(manager.SetMotors(0, 2, speeds, 0));
  EXPECT_TRUE(backend.vibrations.empty());
  manager.EnableMotors(0, true);
  EXPECT_TRUE(manager.SetMotors(0, 2, speeds, 0));
  ASSERT_EQ(backend.vibrations.size(), 1u);
  // Speeds are scaled to 65535 and truncated: 0.5 gives 32767.
  EXPECT_EQ(backend.vibrations[0].left, 32767);
  EXPECT_EQ(backend.vibrations[0].right, 65535);
  // One speed: the right motor is still.
  EXPECT_TRUE(manager.SetMotors(0, 1, speeds, 0));
  EXPECT_EQ(backend.vibrations.back().right, 0);
  // Disabling stops the motors at once.
  manager.EnableMotors(0, false);
  // The third entry is the stop command sent by EnableMotors itself; the two before it came from
  // SetMotors.
  ASSERT_EQ(backend.vibrations.size(), 3u);
  EXPECT_EQ(backend.vibrations.back().left, 0);
  EXPECT_EQ(backend.vibrations.back().right, 0);
  // A pad that does not exist.
  manager.EnableMotors(3, true);
  // The mask bit was set just above, so the call gets past the mask and fails on the missing pad.
  // With the bit clear it would have no such failure to show.
  EXPECT_FALSE(manager.SetMotors(3, 2, speeds, 0));
  // Out of range speeds are held to 0..1.
  speeds[0] = 7.0f;
  speeds[1] = -1.0f;
  // This sends nothing, so the limits are only seen after the motors are enabled again below.
  EXPECT_TRUE(manager.SetMotors(0, 2, speeds, 0));  // bit 0 is clear again
  manager.EnableMotors(0, true);
  EXPECT_TRUE(manager.SetMotors(0, 2, speeds, 0));
  EXPECT_EQ(backend.vibrations.back().left, 65535);
  EXPECT_EQ(backend.vibrations.back().right, 0);
}

// One speed gives a plain magnitude without direction. With two, the first becomes x and the
// second y, and the magnitude is their combined length: 5999 and 7999 give about 9999. The
// tolerance of 1 allows for rounding.
TEST_F(InputDevices, JoystickForceTakesDirectionAndMagnitude) {
  backend.joysticks[5].state = FakeInputBackend::CentredJoystick();
  Start();
  RegisterPads();
  manager.EnableMotors(0, true);
  CGrowableArray<float> speeds;
  speeds.push_back(0.6f);
  EXPECT_TRUE(manager.SetMotors(0, 1, speeds, 0));
  speeds.push_back(0.8f);
  EXPECT_TRUE(manager.SetMotors(0, 2, speeds, 0));
  ASSERT_EQ(backend.forces.size(), 2u);
  EXPECT_EQ(backend.forces[0].x, 0);
  EXPECT_EQ(backend.forces[0].y, 0);
  EXPECT_EQ(backend.forces[0].magnitude, 5999);
  EXPECT_EQ(backend.forces[1].x, 5999);
  EXPECT_EQ(backend.forces[1].y, 7999);
  EXPECT_NEAR(backend.forces[1].magnitude, 9999, 1);
  // Stopping only concerns common-layout pads.
  manager.EnableMotors(0, false);
  EXPECT_EQ(backend.forces.size(), 2u);
}

// Pad indexes are packed while user numbers are not: users 0 and 2 become pads 0 and 1. Polling
// and vibration must go through the stored user, or pad 1 would address user 1.
TEST_F(InputDevices, PadRecordsFollowTheConnectedUsers) {
  backend.pads[0].state.buttons = 0;
  backend.pads[2].state.buttons = 0;
  Start();
  RegisterPads();
  ASSERT_EQ(manager.GetDevices()->GetPadCount(), 2u);
  EXPECT_EQ(Pad(0).user, 0);
  EXPECT_EQ(Pad(1).user, 2);
  backend.pads[2].state.buttons = kPadY;
  // Drops the queries made during registration, so that the check below sees only those of one
  // Update.
  backend.stateQueries.clear();
  manager.Update();
  EXPECT_EQ(backend.stateQueries, (std::vector<int>{0, 2}));
  EXPECT_EQ(Read("JOY_BUTT_Y", 1), 127);
  EXPECT_EQ(Read("JOY_BUTT_Y", 0), 0);
  manager.EnableMotors(1, true);
  CGrowableArray<float> speeds;
  speeds.push_back(1.0f);
  EXPECT_TRUE(manager.SetMotors(1, 1, speeds, 0));
  ASSERT_FALSE(backend.vibrations.empty());
  EXPECT_EQ(backend.vibrations.back().user, 2);
  EXPECT_TRUE(manager.IsDeviceConnected(eEngineInputDevice_Pads, 1));
  EXPECT_FALSE(manager.IsDeviceConnected(eEngineInputDevice_Pads, 2));
  // The keyboard counts as connected although this test never registers one.
  EXPECT_TRUE(manager.IsDeviceConnected(eEngineInputDevice_Keyboard, 0));
  // An unknown device kind is answered with false.
  EXPECT_FALSE(manager.IsDeviceConnected(static_cast<eEngineInputDevice>(9), 0));
}

TEST_F(InputDevices, UnpluggedPadReconnectsThroughItsPollAndMapsFollow) {
  rt_test::ScratchMapFiles files;
  const std::string padMap = files.Write("pad.xml",
                                         "<MAP><ACTION name=\"jump\"><BUTTON><VALUE>JOY_BUTT_A</VALUE></BUTTON>"
                                         "</ACTION></MAP>");
  const std::string keyMap = files.Write("keys.xml",
                                         "<MAP><ACTION name=\"jump\"><BUTTON><VALUE>KEYB_SPACE</VALUE></BUTTON>"
                                         "</ACTION></MAP>");
  backend.pads[0].state.buttons = 0;
  Start();
  RegisterPads();
  // The last argument tells the two maps named "game" apart, and IsDeviceConnected and
  // FindActionMap take the same number. The argument before it is the pad the map is tied to, with
  // -1 for none.
  ASSERT_TRUE(manager.LoadActionMap(padMap.c_str(), "game", 0, 0));
  ASSERT_TRUE(manager.LoadActionMap(keyMap.c_str(), "game", 0, 1));
  ASSERT_TRUE(manager.LoadActionMap(keyMap.c_str(), "menu", -1, 0));
  EXPECT_TRUE(manager.IsDeviceConnected("game", 0));
  EXPECT_FALSE(manager.IsDeviceConnected("menu", 0));  // no physical device
  EXPECT_FALSE(manager.IsDeviceConnected("none", 0));

  backend.pads[0].present = false;
  // The loss is noticed by the poll itself. Map 0 uses only a pad button and goes with the pad,
  // while map 1 uses only a key and stays connected.
  manager.Update();
  EXPECT_TRUE(Pad(0).justDisconnected);
  EXPECT_FALSE(manager.IsDeviceConnected(eEngineInputDevice_Pads, 0));
  EXPECT_FALSE(manager.IsDeviceConnected("game", 0));
  EXPECT_TRUE(manager.IsDeviceConnected("game", 1));  // keys only

  backend.pads[0].present = true;
  backend.pads[0].state.buttons = kPadA;
  // One Update both reconnects the pad and reads its buttons, so the action already has its value
  // after this call.
  manager.Update();
  EXPECT_TRUE(Pad(0).justConnected);
  EXPECT_TRUE(manager.IsDeviceConnected("game", 0));
  const int id = manager.FindActionMap("game", 0);
  EXPECT_EQ(manager.GetActionByName(id, "jump")->value, 127);
  // The flag lasts for a single poll, so a second Update must clear it.
  manager.Update();
  EXPECT_FALSE(Pad(0).justConnected);
}

TEST_F(InputDevices, UnpluggedJoystickIsAcquiredAgain) {
  backend.joysticks[4].state = FakeInputBackend::CentredJoystick();
  backend.joysticks[4].state.buttons[0] = 0x80;
  Start();
  RegisterPads();
  manager.Update();
  EXPECT_EQ(Read("JOY_BUTT_0"), 127);
  backend.joysticks[4].attached = false;
  // The backend still holds button 0 down, yet a joystick that cannot be read must report 0 and
  // not its last state.
  manager.Update();
  EXPECT_FALSE(manager.IsDeviceConnected(eEngineInputDevice_Pads, 0));
  EXPECT_EQ(Read("JOY_BUTT_0"), 0);
  backend.joysticks[4].attached = true;
  // The same Update acquires the joystick again and reads it, so the held button is back without a
  // second poll.
  manager.Update();
  EXPECT_TRUE(manager.IsDeviceConnected(eEngineInputDevice_Pads, 0));
  EXPECT_EQ(Read("JOY_BUTT_0"), 127);
}

TEST_F(InputDevices, WithoutUpdateInputTheDevicesAreNotPolled) {
  Start();
  ASSERT_TRUE(Register(eEngineInputDevice_Keyboard));
  manager.SetUpdateInput(false);
  backend.keys[6] = 0x80;  // KEYB_6
  // The key is already down in the backend, but with input updates off it must not reach the
  // manager until they are turned on again.
  manager.Update();
  EXPECT_EQ(Read("KEYB_6"), 0);
  manager.SetUpdateInput(true);
  manager.Update();
  EXPECT_EQ(Read("KEYB_6"), 127);
}

TEST_F(InputDevices, BackendThatCannotStartCreatesNothing) {
  // Set before InitializeDevices, which is called directly because Start would fail the test on a
  // false result. Update and Read must still work with no devices behind them.
  backend.startFails = true;
  EXPECT_FALSE(manager.InitializeDevices());
  EXPECT_FALSE(Register(eEngineInputDevice_Keyboard));
  manager.Update();
  EXPECT_EQ(Read("KEYB_ESCAPE"), 0);
}

}  // namespace

}  // namespace input_devices_test
