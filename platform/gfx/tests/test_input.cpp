// The input layer on SDL2, headless: SDL's virtual joysticks as a pad of the
// common layout and as another controller, pushed key and mouse events,
// rumble through the virtual device's callback, and plugging in and out.
#include <gtest/gtest.h>

#include <string>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "pl/gfx/input.h"
#include "pl/gfx/window.h"
#include "pl/testing/virtual_input.h"

namespace {

using namespace pl::gfx;
using pl::testing::VirtualDevice;

// Pumps the events and takes snapshots until cond holds; false after 5 s.
bool PumpUntil(const std::function<bool()>& cond) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    InputEvent e;
    while (PollEvent(&e)) {
    }
    SnapshotInput();
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class InputLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pl::testing::StartTestVideo());
    ASSERT_TRUE(StartInput());
  }
  void TearDown() override {
    devices.clear();
    StopInput();
    pl::testing::StopTestVideo();
  }
  VirtualDevice* Keep(VirtualDevice* d) {
    devices.emplace_back(d);
    return d;
  }
  std::vector<std::unique_ptr<VirtualDevice>> devices;
};

TEST_F(InputLayer, EveryKeyOfTheTableHasAName) {
  for (int code = 0; code < kInputKeyCount; ++code) ASSERT_NE(InputKeyName(code), nullptr) << code;
  EXPECT_EQ(InputKeyName(kInputKeyCount), nullptr);
  EXPECT_STREQ(InputKeyName(0), "ESCAPE");
  EXPECT_STREQ(InputKeyName(143), "MEDIASELECT");
  EXPECT_EQ(InputKeySystemCode(99), 0);  // AT: no such key
}

TEST_F(InputLayer, KeysPushedByNameReachTheSnapshotAndUnknownNamesAreRefused) {
  ASSERT_TRUE(PushInputKey("RETURN", true));
  uint8_t keys[kInputKeyCount];
  int returnCode = -1;
  for (int c = 0; c < kInputKeyCount; ++c)
    if (InputKeyName(c) && std::string(InputKeyName(c)) == "RETURN") returnCode = c;
  ASSERT_GE(returnCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return ReadInputKeys(keys) && keys[returnCode] == 0x80; }));
  ASSERT_TRUE(PushInputKey("RETURN", false));
  ASSERT_TRUE(PumpUntil([&] { return ReadInputKeys(keys) && keys[returnCode] == 0; }));
  for (const char* bad : {"", "NO_SUCH_KEY", "KEYB_RETURN", "AT"}) EXPECT_FALSE(PushInputKey(bad, true)) << bad;
  EXPECT_FALSE(PushInputKey(nullptr, true));
}

TEST_F(InputLayer, PushedKeysAndMouseReachTheSnapshot) {
  ASSERT_TRUE(pl::testing::PushKey("LSHIFT", true));
  ASSERT_TRUE(pl::testing::PushKey("ESCAPE", true));
  ASSERT_TRUE(pl::testing::PushMouseButton(3, true));  // right
  ASSERT_TRUE(pl::testing::PushMouseMotion(4, -2));
  ASSERT_TRUE(pl::testing::PushMouseMotion(1, 0));
  ASSERT_TRUE(pl::testing::PushWheel(-1));
  uint8_t keys[kInputKeyCount];
  ASSERT_TRUE(PumpUntil([&] { return ReadInputKeys(keys) && keys[0] == 0x80; }));
  EXPECT_EQ(keys[41], 0x80);  // LSHIFT
  EXPECT_EQ(keys[1], 0);
  InputMouse mouse;
  ASSERT_TRUE(ReadInputMouse(&mouse));
  EXPECT_EQ(mouse.x, 5);
  EXPECT_EQ(mouse.y, -2);
  EXPECT_EQ(mouse.z, -120);
  EXPECT_EQ(mouse.buttons[1], 0x80);
  EXPECT_EQ(mouse.buttons[0], 0);
  // The movement is taken by the read.
  ASSERT_TRUE(ReadInputMouse(&mouse));
  EXPECT_EQ(mouse.x, 0);
  ASSERT_TRUE(pl::testing::PushKey("ESCAPE", false));
  ASSERT_TRUE(PumpUntil([&] { return ReadInputKeys(keys) && keys[0] == 0; }));
  int32_t x = 0, y = 0;
  EXPECT_TRUE(ReadInputCursor(&x, &y));
}

// A key or button pressed and released before the reader looks (a quick
// tap at a low frame rate, or while the window side takes several
// snapshots per game frame) reads pressed in exactly one read, however
// many snapshots come between; a press after the snapshot waits for the
// next one.
TEST_F(InputLayer, ATapReadsPressedOnceHoweverTheSnapshotsFall) {
  uint8_t keys[kInputKeyCount];
  InputMouse mouse;
  auto pump = [] {
    InputEvent e;
    while (PollEvent(&e)) {
    }
  };
  auto tap = [] {
    ASSERT_TRUE(pl::testing::PushKey("ESCAPE", true));
    ASSERT_TRUE(pl::testing::PushKey("ESCAPE", false));
    ASSERT_TRUE(pl::testing::PushMouseButton(1, true));
    ASSERT_TRUE(pl::testing::PushMouseButton(1, false));
  };
  ASSERT_TRUE(PumpUntil([&] { return ReadInputKeys(keys) && keys[0] == 0; }));
  for (int snapshots : {1, 3}) {
    SCOPED_TRACE(snapshots);
    tap();
    pump();
    for (int i = 0; i < snapshots; ++i) SnapshotInput();
    ASSERT_TRUE(ReadInputKeys(keys));
    EXPECT_EQ(keys[0], 0x80);
    ASSERT_TRUE(ReadInputMouse(&mouse));
    EXPECT_EQ(mouse.buttons[0], 0x80);
    for (int i = 0; i < snapshots; ++i) SnapshotInput();
    ASSERT_TRUE(ReadInputKeys(keys));
    EXPECT_EQ(keys[0], 0) << "the tap read twice";
    ASSERT_TRUE(ReadInputMouse(&mouse));
    EXPECT_EQ(mouse.buttons[0], 0);
  }
  // Tapped between a snapshot and its read: the next snapshot shows it.
  SnapshotInput();
  tap();
  pump();
  ASSERT_TRUE(ReadInputKeys(keys));
  EXPECT_EQ(keys[0], 0);
  SnapshotInput();
  ASSERT_TRUE(ReadInputKeys(keys));
  EXPECT_EQ(keys[0], 0x80) << "a tap after the snapshot was lost";
  SnapshotInput();
  ASSERT_TRUE(ReadInputKeys(keys));
  EXPECT_EQ(keys[0], 0);
}

// Two taps of one key between two frames (Down, Down on a menu at a low
// frame rate) read as two presses, one frame apart; so does letting go of
// a held key and pressing it again between two frames.
TEST_F(InputLayer, EveryTapBetweenTwoReadsIsAPressOfItsOwn) {
  uint8_t keys[kInputKeyCount];
  InputMouse mouse;
  auto frames = [&](int count) {
    InputEvent e;
    while (PollEvent(&e)) {
    }
    std::string seen;
    for (int i = 0; i < count; ++i) {
      SnapshotInput();
      EXPECT_TRUE(ReadInputKeys(keys));
      EXPECT_TRUE(ReadInputMouse(&mouse));
      seen += keys[0] ? (mouse.buttons[0] ? 'B' : 'k') : (mouse.buttons[0] ? 'm' : '.');
    }
    return seen;
  };
  ASSERT_TRUE(PumpUntil([&] { return ReadInputKeys(keys) && keys[0] == 0; }));
  for (int taps = 0; taps < 3; ++taps) {
    ASSERT_TRUE(pl::testing::PushKey("ESCAPE", true));
    ASSERT_TRUE(pl::testing::PushKey("ESCAPE", false));
    ASSERT_TRUE(pl::testing::PushMouseButton(1, true));
    ASSERT_TRUE(pl::testing::PushMouseButton(1, false));
  }
  EXPECT_EQ(frames(7), "B.B.B..");
  ASSERT_TRUE(pl::testing::PushKey("ESCAPE", true));
  EXPECT_EQ(frames(2), "kk") << "held";
  ASSERT_TRUE(pl::testing::PushKey("ESCAPE", false));
  ASSERT_TRUE(pl::testing::PushKey("ESCAPE", true));
  EXPECT_EQ(frames(3), ".kk") << "let go and pressed again while held";
  ASSERT_TRUE(pl::testing::PushKey("ESCAPE", false));
  EXPECT_EQ(frames(1), ".");
}

// Presses of several keys between two frames (Down, Down, Return on a menu
// at a low frame rate, a held throttle beside them) reach the reader one
// press a frame in the order they came: the Return must act on the row the
// two Downs led to, never before them. A key held all along stays held.
TEST_F(InputLayer, TapsOfSeveralKeysBetweenTwoReadsComeInTheirOrder) {
  auto code = [](const char* name) {
    for (int c = 0; c < kInputKeyCount; ++c)
      if (InputKeyName(c) && std::string(InputKeyName(c)) == name) return c;
    return -1;
  };
  const int down = code("DOWN"), ret = code("RETURN"), esc = code("ESCAPE"), up = code("UP");
  ASSERT_TRUE(down >= 0 && ret >= 0 && esc >= 0 && up >= 0);
  uint8_t keys[kInputKeyCount];
  ASSERT_TRUE(PumpUntil([&] { return ReadInputKeys(keys) && keys[down] == 0 && keys[ret] == 0; }));
  auto frames = [&](int count) {
    InputEvent e;
    while (PollEvent(&e)) {
    }
    std::string seen;
    for (int i = 0; i < count; ++i) {
      SnapshotInput();
      EXPECT_TRUE(ReadInputKeys(keys));
      std::string frame;
      if (keys[down]) frame += 'D';
      if (keys[ret]) frame += 'R';
      if (keys[esc]) frame += 'E';
      if (keys[up]) frame += 'U';
      seen += (frame.empty() ? "." : frame) + " ";
    }
    return seen;
  };
  auto tap = [](const char* name) {
    ASSERT_TRUE(pl::testing::PushKey(name, true));
    ASSERT_TRUE(pl::testing::PushKey(name, false));
  };
  tap("DOWN");
  tap("DOWN");
  tap("RETURN");
  tap("ESCAPE");
  EXPECT_EQ(frames(6), "D . D R E . ");
  // With the throttle held: it reads held in every frame, the taps beside
  // it one at a time.
  ASSERT_TRUE(pl::testing::PushKey("UP", true));
  EXPECT_EQ(frames(1), "U ");
  tap("RETURN");
  tap("DOWN");
  EXPECT_EQ(frames(3), "RU DU U ");
  ASSERT_TRUE(pl::testing::PushKey("UP", false));
  EXPECT_EQ(frames(1), ". ");
  // Presses that waited behind others for longer than their lifetime are
  // dropped: a burst far beyond the frame rate is not acted on long after
  // it ended (here the lifetime is two frames and no time). A press made
  // after that is read as ever.
  SetInputTapLifetime(0, 2);
  for (int i = 0; i < 4; ++i) tap("DOWN");
  tap("RETURN");
  EXPECT_EQ(frames(5), "D . D . . ");
  tap("RETURN");
  EXPECT_EQ(frames(2), "R . ");
  SetInputTapLifetime(kDefaultTapLifetimeMs, kDefaultTapLifetimeFrames);
}

TEST_F(InputLayer, CommonLayoutPadButtonsSticksTriggersAndRumble) {
  VirtualDevice* pad = Keep(VirtualDevice::AttachPad());
  ASSERT_NE(pad, nullptr);
  InputPadState state{};
  ASSERT_TRUE(PumpUntil([&] { return ReadInputPad(0, &state); }));
  EXPECT_FALSE(ReadInputPad(1, &state));
  pad->SetButton(pl::testing::kButtonA, true);
  pad->SetButton(pl::testing::kButtonDPadLeft, true);
  pad->SetButton(pl::testing::kButtonRightShoulder, true);
  pad->SetAxis(pl::testing::kAxisLeftX, 32767);
  pad->SetAxis(pl::testing::kAxisLeftY, -32768);  // pushed away: up
  pad->SetAxis(pl::testing::kAxisRightY, 32767);  // pulled: down
  pad->SetAxis(pl::testing::kAxisTriggerLeft, 32767);
  ASSERT_TRUE(PumpUntil([&] { return ReadInputPad(0, &state) && state.buttons & kInputPadA; }));
  EXPECT_EQ(state.buttons, kInputPadA | kInputPadLeft | kInputPadRightShoulder);
  EXPECT_EQ(state.leftX, 32767);
  EXPECT_EQ(state.leftY, 32767);
  EXPECT_EQ(state.rightY, -32767);
  EXPECT_EQ(state.leftTrigger, 255);
  EXPECT_EQ(state.rightTrigger, 0);
  bool wheel = true;
  EXPECT_TRUE(InputPadIsWheel(0, &wheel));
  EXPECT_FALSE(wheel);

  SetInputPadRumble(0, 1000, 65535);
  ASSERT_TRUE(PumpUntil([&] { return pad->rumbles > 0; }));
  EXPECT_EQ(pad->rumbleLow, 1000);
  EXPECT_EQ(pad->rumbleHigh, 65535);
  SetInputPadRumble(0, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return pad->rumbleHigh == 0; }));
}

TEST_F(InputLayer, UnpluggedPadComesBackAsTheSameUser) {
  VirtualDevice* first = Keep(VirtualDevice::AttachPad());
  VirtualDevice* second = Keep(VirtualDevice::AttachPad());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  InputPadState state{};
  ASSERT_TRUE(PumpUntil([&] { return ReadInputPad(0, &state) && ReadInputPad(1, &state); }));
  first->Detach();
  ASSERT_TRUE(PumpUntil([&] { return !ReadInputPad(0, &state); }));
  EXPECT_TRUE(ReadInputPad(1, &state));  // the other keeps its user
  ASSERT_TRUE(first->Reattach());
  first->SetButton(pl::testing::kButtonB, true);
  ASSERT_TRUE(PumpUntil([&] { return ReadInputPad(0, &state) && state.buttons == kInputPadB; }));
}

TEST_F(InputLayer, OtherControllersReadAsJoysticks) {
  VirtualDevice* stick = Keep(VirtualDevice::AttachJoystick(8, 20, 1, false));
  ASSERT_NE(stick, nullptr);
  std::vector<InputJoystickInfo> list;
  ASSERT_TRUE(PumpUntil([&] {
    ListInputJoysticks(&list);
    return list.size() == 1;
  }));
  EXPECT_FALSE(list[0].wheel);
  const uint32_t id = list[0].id;
  ASSERT_TRUE(OpenInputJoystick(id, 2000));
  stick->SetAxis(0, 32767);
  stick->SetAxis(1, -32768);
  stick->SetAxis(2, 3000);   // inside the dead zone (20 % of the range)
  stick->SetAxis(6, 16384);  // the seventh axis: the first slider
  stick->SetHat(0, pl::testing::kHatUp | pl::testing::kHatRight);
  stick->SetButton(19, true);
  InputJoystickState j{};
  ASSERT_TRUE(PumpUntil([&] { return ReadInputJoystick(id, &j) && j.buttons[19] == 0x80; }));
  EXPECT_EQ(j.axes[0], 126);
  EXPECT_EQ(j.axes[1], -127);
  EXPECT_EQ(j.axes[2], 0);
  EXPECT_GT(j.sliders[0], 30);
  EXPECT_LT(j.sliders[0], 60);
  EXPECT_EQ(j.hats[0], 4500u);
  EXPECT_EQ(j.hats[1], kInputHatCentred);

  // Unplugged and back: the same id reads it again.
  stick->Detach();
  ASSERT_TRUE(PumpUntil([&] { return !InputJoystickAttached(id); }));
  EXPECT_FALSE(ReadInputJoystick(id, &j));
  ASSERT_TRUE(stick->Reattach());
  stick->SetButton(3, true);
  ASSERT_TRUE(PumpUntil([&] { return ReadInputJoystick(id, &j) && j.buttons[3] == 0x80; }));
  CloseInputJoystick(id);
  EXPECT_FALSE(InputJoystickAttached(id));
}

TEST_F(InputLayer, WheelsAreToldApart) {
  Keep(VirtualDevice::AttachJoystick(3, 4, 0, true));
  std::vector<InputJoystickInfo> list;
  ASSERT_TRUE(PumpUntil([&] {
    ListInputJoysticks(&list);
    return list.size() == 1;
  }));
  EXPECT_TRUE(list[0].wheel);
  EXPECT_FALSE(InputJoystickHasForce(list[0].id));  // a virtual device has no haptics
}

}  // namespace
