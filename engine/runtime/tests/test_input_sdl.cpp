// The input manager over the real SDL2 layer, headless: a virtual pad of
// the common layout, a virtual joystick with a hat, pushed keys and mouse
// buttons, all turned into action values by a loaded map, through the
// input manager's update and through the engine's update thread; rumble
// reaches the virtual pad; an unplugged pad reconnects.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "FakeFramework.h"
#include "ScratchMapFiles.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/InputManager.h"
#include "orv/Hash.h"
#include "pl/gfx/input.h"
#include "pl/gfx/window.h"
#include "pl/testing/virtual_input.h"
#include "pl/thread.h"

namespace {

using namespace ORV;
using pl::testing::VirtualDevice;

const char* kPadMap =
    "<MAP name=\"game\">"
    "<ACTION name=\"jump\"><BUTTON><VALUE>JOY_BUTT_A</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"accelerate\"><BUTTON><VALUE>JOY_BUTT_RT</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"steer\"><BUTTON><VALUE>JOY_X</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"up\"><BUTTON><VALUE>JOY_LSTICK_UP</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"quit\"><BUTTON><VALUE>keyb_escape</VALUE><VALUE>KEYB_LSHIFT</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"click\"><BUTTON><VALUE>MOUSE_BUTT_0</VALUE></BUTTON></ACTION>"
    "</MAP>";
const char* kStickMap =
    "<MAP name=\"stick\">"
    "<ACTION name=\"forward\"><BUTTON><VALUE>JOY_POV_FORWARD</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"right\"><BUTTON><VALUE>JOY_POV_RIGHT</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"fire\"><BUTTON><VALUE>JOY_BUTT_2</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"yaw\"><BUTTON><VALUE>JOY_RZ</VALUE></BUTTON></ACTION>"
    "</MAP>";

// The main thread's part of a frame: events pumped, snapshot taken.
void MainThreadFrame(CInputManager& manager) {
  pl::gfx::InputEvent e;
  while (pl::gfx::PollEvent(&e)) {
  }
  manager.SnapshotDevices();
}

bool Within5s(const std::function<bool()>& step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!step()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class SdlInput : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pl::testing::StartTestVideo()); }
  void TearDown() override {
    pad.reset();
    stick.reset();
    pl::testing::StopTestVideo();
  }
  void AttachDevices() {
    pad.reset(VirtualDevice::AttachPad());
    stick.reset(VirtualDevice::AttachJoystick(6, 8, 1, false));
    ASSERT_TRUE(pad && stick);
  }
  bool Register(CInputManager& manager, eEngineInputDevice kind) {
    IInput* device = manager.Create(kind);
    if (device) device->Release();
    return device != nullptr;
  }
  int Value(CInputManager& manager, const char* map, const char* action) {
    SInputAction* a = manager.GetActionByName(manager.FindActionMap(map, 0), action);
    return a ? a->value : -999;
  }

  rt_test::ScratchMapFiles files;
  std::unique_ptr<VirtualDevice> pad, stick;
};

// The platform keeps one scancode per key of the engine's table, in the
// table's order: the two lists must name the same keys.
TEST(SdlKeyTable, FollowsTheButtonTable) {
  const SInputDataFormat* table = GetInputDataTable();
  for (unsigned code = 0; code < kKeyboardKeyCount; ++code) {
    const char* name = pl::gfx::InputKeyName(static_cast<int>(code));
    ASSERT_NE(name, nullptr) << code;
    EXPECT_EQ(std::string("KEYB_") + name, table[code].name) << code;
  }
}

TEST_F(SdlInput, DevicesFireTheActionsOfALoadedMap) {
  CInputManager manager;
  ASSERT_TRUE(manager.InitializeDevices());
  AttachDevices();
  ASSERT_TRUE(Register(manager, eEngineInputDevice_Keyboard));
  ASSERT_TRUE(Register(manager, eEngineInputDevice_Mouse));
  // The pads are found when they are registered: the main thread's frame
  // must have seen the pad of the common layout first.
  ASSERT_TRUE(Within5s([&] {
    MainThreadFrame(manager);
    return manager.GetDevices()->EnumerateAndCreateDevices(eEngineInputDevice_Pads) == 2;
  }));
  EXPECT_FALSE(manager.GetDevices()->GetPad(0)->isJoystick);
  EXPECT_TRUE(manager.GetDevices()->GetPad(1)->isJoystick);
  ASSERT_TRUE(manager.LoadActionMap(files.Write("pad.xml", kPadMap).c_str(), nullptr, 0, 0));
  ASSERT_TRUE(manager.LoadActionMap(files.Write("stick.xml", kStickMap).c_str(), nullptr, 1, 0));

  pad->SetButton(pl::testing::kButtonA, true);
  pad->SetAxis(pl::testing::kAxisTriggerRight, 32767);
  pad->SetAxis(pl::testing::kAxisLeftX, -32768);
  pad->SetAxis(pl::testing::kAxisLeftY, -32768);  // pushed away from the player
  stick->SetHat(0, pl::testing::kHatUp | pl::testing::kHatRight);
  stick->SetButton(2, true);
  stick->SetAxis(5, 32767);
  ASSERT_TRUE(pl::testing::PushKey("ESCAPE", true));
  ASSERT_TRUE(pl::testing::PushKey("LSHIFT", true));
  ASSERT_TRUE(pl::testing::PushMouseButton(1, true));
  ASSERT_TRUE(Within5s([&] {
    MainThreadFrame(manager);
    manager.Update();
    return Value(manager, "game", "jump") == 127 && Value(manager, "game", "quit") == 127 &&
           Value(manager, "stick", "fire") == 127;
  }));
  EXPECT_EQ(Value(manager, "game", "accelerate"), 127);
  EXPECT_EQ(Value(manager, "game", "steer"), -127);
  EXPECT_EQ(Value(manager, "game", "up"), 127);
  EXPECT_EQ(Value(manager, "game", "click"), 127);
  EXPECT_EQ(Value(manager, "stick", "forward"), 127);
  EXPECT_EQ(Value(manager, "stick", "right"), 127);
  EXPECT_EQ(Value(manager, "stick", "yaw"), 126);

  // A key let go breaks the combination.
  ASSERT_TRUE(pl::testing::PushKey("LSHIFT", false));
  ASSERT_TRUE(Within5s([&] {
    MainThreadFrame(manager);
    manager.Update();
    return Value(manager, "game", "quit") == 0;
  }));

  // Motors: queued on the update side, sent by the main thread's frame.
  manager.EnableMotors(0, true);
  CGrowableArray<float> speeds;
  speeds.push_back(1.0f);
  speeds.push_back(0.5f);
  ASSERT_TRUE(manager.SetMotors(0, 2, speeds, 0));
  ASSERT_TRUE(Within5s([&] {
    MainThreadFrame(manager);
    return pad->rumbleLow == 65535;
  }));
  EXPECT_EQ(pad->rumbleHigh, 32767);
  manager.EnableMotors(0, false);
  ASSERT_TRUE(Within5s([&] {
    MainThreadFrame(manager);
    return pad->rumbleLow == 0 && pad->rumbleHigh == 0;
  }));

  // Unplugged: disconnected, and the map follows; back: reconnected.
  EXPECT_TRUE(manager.IsDeviceConnected("game", 0));
  pad->Detach();
  ASSERT_TRUE(Within5s([&] {
    MainThreadFrame(manager);
    manager.Update();
    return !manager.IsDeviceConnected(eEngineInputDevice_Pads, 0);
  }));
  EXPECT_EQ(Value(manager, "game", "jump"), 0);
  EXPECT_TRUE(manager.IsDeviceConnected("game", 0));  // the keys and the mouse are still there
  ASSERT_TRUE(pad->Reattach());
  pad->SetButton(pl::testing::kButtonA, true);
  ASSERT_TRUE(Within5s([&] {
    MainThreadFrame(manager);
    manager.Update();
    return manager.IsDeviceConnected(eEngineInputDevice_Pads, 0) && Value(manager, "game", "jump") == 127;
  }));
  manager.Terminate();
  manager.RemoveAll();
  manager.ShutdownDevices();
}

// A window framework that pumps the platform's events, as the engine's
// own does.
class PumpingFramework : public rt_test::FakeFramework {
 public:
  using FakeFramework::FakeFramework;
  bool PeekMessage(SWindowMessage* message) override {
    pl::gfx::InputEvent e;
    while (pl::gfx::PollEvent(&e)) {
    }
    return FakeFramework::PeekMessage(message);
  }
};

// Reads actions on the update thread, as the game does.
class ActionReader : public IBehaviourBase {
 public:
  ActionReader() : IBehaviourBase(IAllocator::Instance()) {}
  int32_t Init(CEngine*) override { return 1; }
  int32_t Update(float, float) override {
    CInputManager& input = m_pEngine->GetInputManager();
    const int id = input.FindActionMap("game", 0);
    SInputAction* jump = input.GetActionByName(id, "jump");
    SInputAction* quit = input.GetActionByName(id, "quit");
    if (jump && jump->value == 127) jumpSeen = true;
    if (quit && quit->value == 127) quitSeen = true;
    thread = pl::CurrentThreadId();
    ++updates;
    return 1;
  }
  int32_t Terminate() override { return 1; }
  int32_t GetInterface(const char*, void**) override { return 0; }
  std::atomic<bool> jumpSeen{false}, quitSeen{false};
  std::atomic<uint32_t> thread{0};
  std::atomic<int> updates{0};
};

TEST_F(SdlInput, TheEnginesUpdateThreadEvaluatesTheMaps) {
  CEngine::ResetCallbacks();
  rt_test::EventLog log;
  PumpingFramework framework(&log);
  auto* engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
  engine->SetFramework(&framework);
  SEngineParams params;
  std::memset(&params, 0, sizeof params);
  params.width = 64;
  params.height = 64;
  ASSERT_EQ(engine->Initialize(&params), eEngineResult_Success);
  ASSERT_EQ(engine->InitRenderDevice(&params), eEngineResult_Success);
  AttachDevices();
  CInputManager& input = engine->GetInputManager();
  EXPECT_EQ(engine->RegisterInputDevice(eEngineInputDevice_Keyboard), eEngineResult_Success);
  ASSERT_TRUE(Within5s([&] {
    MainThreadFrame(input);
    // Pads have no device object: registering them answers 0.
    return engine->RegisterInputDevice(eEngineInputDevice_Pads) == eEngineResult_Failure &&
           input.GetDevices()->GetPadCount() == 2;
  }));
  ASSERT_TRUE(input.LoadActionMap(files.Write("pad.xml", kPadMap).c_str(), nullptr, 0, 0));

  auto* reader = GMemNew<ActionReader>(gmem, __FILE__, __LINE__, __func__);
  reader->SetEngine(engine);
  CEntity* entity = CEntityManager::Create();
  CAIBase* ai = CAIManager::Create();
  engine->GetEntityManager().Add(entity);
  engine->GetEntityManager().GetAIManager().Add(ai);
  ai->SetBehaviour(reader);
  entity->SetAI(ai);
  entity->Release();
  ai->Release();

  pad->SetButton(pl::testing::kButtonA, true);
  ASSERT_TRUE(pl::testing::PushKey("ESCAPE", true));
  ASSERT_TRUE(pl::testing::PushKey("LSHIFT", true));
  engine->SetMultiThreadStatus(eEngineMultiThread_Parallel);
  framework.quitAfterFrames = 5;
  engine->Run();
  EXPECT_EQ(reader->updates, 5);
  EXPECT_TRUE(reader->jumpSeen);
  EXPECT_TRUE(reader->quitSeen);
  EXPECT_NE(reader->thread.load(), pl::CurrentThreadId());
  engine->Terminate();
  reader->Release();
  GMemDelete(gmem, engine);
  CEngine::ResetCallbacks();
}

}  // namespace
