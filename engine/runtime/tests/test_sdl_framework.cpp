// The window framework: event translation, and the framework itself on
// the platform's recording device (no display, no GPU).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/render/EndSession.h"
#include "engine/runtime/SdlFramework.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"
#include "pl/gfx/window.h"

namespace {

using namespace ORV;

pl::gfx::InputEvent Event(pl::gfx::EventKind kind) {
  pl::gfx::InputEvent e{};
  e.kind = kind;
  return e;
}

pl::gfx::InputEvent KeyEvent(uint32_t key, bool down, uint32_t modifiers = 0) {
  pl::gfx::InputEvent e = Event(down ? pl::gfx::EventKind::KeyDown : pl::gfx::EventKind::KeyUp);
  e.key = key;
  e.modifiers = modifiers;
  return e;
}

TEST(InputEvents, TranslateToWindowMessages) {
  using pl::gfx::EventKind;
  int window = 0;
  SWindowMessage m;

  // A signal or the session's end is no question to the player.
  ASSERT_TRUE(InputEventToMessage(Event(EventKind::Quit), &window, &m));
  EXPECT_EQ(m.message, kWM_EndSession);
  EXPECT_EQ(m.window, &window);
  ASSERT_TRUE(InputEventToMessage(Event(EventKind::WindowLost), &window, &m));
  EXPECT_EQ(m.message, kWM_EndSession);
  ASSERT_TRUE(InputEventToMessage(Event(EventKind::Close), &window, &m));
  EXPECT_EQ(m.message, kWM_Close);

  ASSERT_TRUE(InputEventToMessage(Event(EventKind::FocusLost), &window, &m));
  EXPECT_EQ(m.message, kWM_ActivateApp);
  EXPECT_EQ(m.wParam, 0u);
  ASSERT_TRUE(InputEventToMessage(Event(EventKind::Minimized), &window, &m));
  EXPECT_EQ(m.message, kWM_Size);
  EXPECT_EQ(m.wParam, 1u);
  pl::gfx::InputEvent resized = Event(EventKind::Resized);
  resized.x = 800;
  resized.y = 600;
  ASSERT_TRUE(InputEventToMessage(resized, &window, &m));
  EXPECT_EQ(m.message, kWM_Size);
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_EQ(m.lParam, (600 << 16) | 800);

  ASSERT_TRUE(InputEventToMessage(KeyEvent('A', true), &window, &m));
  EXPECT_EQ(m.message, kWM_KeyDown);
  EXPECT_EQ(m.wParam, uintptr_t{'A'});
  ASSERT_TRUE(InputEventToMessage(KeyEvent(kVK_F1 + 3, true, pl::gfx::kModAlt), &window, &m));
  EXPECT_EQ(m.message, kWM_SysKeyDown);
  EXPECT_EQ(m.wParam, uintptr_t{kVK_F1 + 3});
  EXPECT_NE(static_cast<uint32_t>(m.lParam) & (1u << 29), 0u);
  ASSERT_TRUE(InputEventToMessage(KeyEvent(kVK_Escape, false), &window, &m));
  EXPECT_EQ(m.message, kWM_KeyUp);
  EXPECT_EQ(m.wParam, uintptr_t{kVK_Escape});
  EXPECT_EQ(static_cast<uint32_t>(m.lParam) >> 30, 3u);
  EXPECT_FALSE(InputEventToMessage(KeyEvent(0, true), &window, &m));

  pl::gfx::InputEvent button = Event(EventKind::ButtonDown);
  button.button = pl::gfx::MouseButton::Right;
  button.x = 10;
  button.y = 20;
  ASSERT_TRUE(InputEventToMessage(button, &window, &m));
  EXPECT_EQ(m.message, kWM_RButtonDown);
  EXPECT_EQ(m.lParam, (20 << 16) | 10);

  pl::gfx::InputEvent wheel = Event(EventKind::Wheel);
  wheel.wheel = -1;
  ASSERT_TRUE(InputEventToMessage(wheel, &window, &m));
  EXPECT_EQ(m.message, kWM_MouseWheel);
  EXPECT_EQ(static_cast<int16_t>(m.wParam >> 16), -120);
}

// Runs with the platform's recording device instead of a window or a GPU.
class SdlFrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("PL_GFX_BACKEND", "recording", 1); }
  void TearDown() override { unsetenv("PL_GFX_BACKEND"); }
};

struct Seen {
  std::vector<std::string> events;
  SDeviceSettings settings{};
};
Seen* g_seen = nullptr;

bool Modify(SDeviceSettings* s, void*) {
  g_seen->settings = *s;
  s->pp.backBufferFormat = kFormatA8R8G8B8;
  return true;
}
long Created(void* device, const void*, void*) {
  g_seen->events.push_back(device ? "created" : "created without device");
  return 0;
}
long Reset(void*, const void*, void*) {
  g_seen->events.push_back("reset");
  return 0;
}
void Lost(void*) { g_seen->events.push_back("lost"); }
void Destroyed(void*) { g_seen->events.push_back("destroyed"); }
void Move(double time, float, void*) { g_seen->events.push_back(time >= 0 ? "move" : "bad time"); }
void Draw(void* device, double, float, void*) { g_seen->events.push_back(device ? "render" : "render without device"); }

TEST_F(SdlFrameworkTest, CreatesTheDeviceDrivesAFrameAndShutsDown) {
  Seen seen;
  g_seen = &seen;
  {
    CSdlFramework framework;
    ASSERT_TRUE(framework.Init());
    ASSERT_TRUE(framework.CreateWindow(u"Title \u00e9", true));
    EXPECT_EQ(framework.GetTitle(), "Title \xC3\xA9");
    void* window = framework.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(framework.SetWindow(window));
    int other = 0;
    EXPECT_FALSE(framework.SetWindow(&other));

    framework.SetCallbackModifyDeviceSettings(&Modify, nullptr);
    framework.SetCallbackDeviceCreated(&Created, nullptr);
    framework.SetCallbackDeviceReset(&Reset, nullptr);
    framework.SetCallbackDeviceLost(&Lost, nullptr);
    framework.SetCallbackDeviceDestroyed(&Destroyed, nullptr);
    ASSERT_TRUE(framework.CreateDevice(true, 64, 32));
    EXPECT_TRUE(seen.settings.pp.windowed);
    EXPECT_EQ(seen.settings.pp.backBufferWidth, 64u);
    EXPECT_EQ(seen.settings.pp.backBufferHeight, 32u);
    EXPECT_EQ(framework.GetDeviceSettings().pp.backBufferFormat, kFormatA8R8G8B8);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"created", "reset"}));
    auto* device = static_cast<pl::gfx::IDevice*>(framework.GetDevice());
    ASSERT_NE(device, nullptr);
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(framework.GetClientSize(window, &w, &h));
    EXPECT_EQ(w, 64u);

    seen.events.clear();
    framework.SetCallbackFrameMove(&Move, nullptr);
    framework.SetCallbackFrameRender(&Draw, nullptr);
    framework.Render3DEnvironment();
    EXPECT_EQ(seen.events, (std::vector<std::string>{"move", "render"}));
    EXPECT_EQ(framework.GetFrameCount(), 1u);

    // A close posted from anywhere comes back as a message; its default
    // handling ends the loop.
    SWindowMessage m;
    while (framework.PeekMessage(&m)) {
    }
    EXPECT_TRUE(framework.PostMessage(window, kWM_Close, 0, 0));
    ASSERT_TRUE(framework.PeekMessage(&m));
    EXPECT_EQ(m.message, kWM_Close);
    framework.DispatchMessage(m);
    ASSERT_TRUE(framework.PeekMessage(&m));
    EXPECT_EQ(m.message, kWM_Quit);

    seen.events.clear();
    framework.Shutdown(0);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"lost", "destroyed"}));
    EXPECT_EQ(framework.GetDevice(), nullptr);
    EXPECT_EQ(framework.GetWindow(), nullptr);
  }
  g_seen = nullptr;
}

TEST(FrameRateCeiling, ParsesAWholeNumberOfFramesASecond) {
  const struct {
    const char* text;
    uint32_t rate;
  } cases[] = {{nullptr, 0}, {"", 0},      {"30", 30},   {"1", 1},   {"1000", 1000}, {"1001", 0},
               {"0", 0},     {"-30", 0},   {"+30", 0},   {"30x", 0}, {" 30", 0},     {"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseFrameRateCeiling(c.text), c.rate) << (c.text ? c.text : "(unset)");
}

std::vector<float>* g_elapsed = nullptr;
void NoteElapsed(double, float elapsed, void*) { g_elapsed->push_back(elapsed); }

// Under a ceiling of 50 frames a second no frame starts sooner than 20 ms
// after the one before (or after Init), however little the frame does.
TEST_F(SdlFrameworkTest, FrameRateCeilingSpacesTheFrames) {
  std::vector<float> elapsed;
  g_elapsed = &elapsed;
  setenv("ORV_TEST_FRAME_RATE", "50", 1);
  {
    CSdlFramework framework;
    ASSERT_TRUE(framework.Init());
    unsetenv("ORV_TEST_FRAME_RATE");
    ASSERT_TRUE(framework.CreateWindow(u"Paced", true));
    ASSERT_TRUE(framework.CreateDevice(true, 16, 16));
    framework.SetCallbackFrameMove(&NoteElapsed, nullptr);
    for (int i = 0; i < 5; ++i) framework.Render3DEnvironment();
    EXPECT_EQ(framework.GetFrameCount(), 5u);
    ASSERT_EQ(elapsed.size(), 5u);
    for (float e : elapsed) EXPECT_GE(e, 0.0199f);
    framework.Shutdown(0);
  }
  unsetenv("ORV_TEST_FRAME_RATE");
  g_elapsed = nullptr;
}

// The whole engine on its default framework: three frames in parallel mode
// clear the back buffer through the device.
TEST_F(SdlFrameworkTest, EngineRunsOnTheDefaultFramework) {
  CEngine::ResetCallbacks();
  {
    CEngine engine;
    SEngineParams params;
    std::memset(&params, 0, sizeof params);
    params.width = 32;
    params.height = 32;
    ASSERT_EQ(engine.Initialize(&params), eEngineResult_Success);
    ASSERT_EQ(engine.InitRenderDevice(&params), eEngineResult_Success);
    auto* device = static_cast<pl::gfx::IDevice*>(engine.GetDevice());
    ASSERT_NE(device, nullptr);
    device->GetRecorder()->Clear();
    engine.SetMultiThreadStatus(eEngineMultiThread_Parallel);

    struct Quit : ThreadSync {
      void* window;
      int frames = 0;
      explicit Quit(void* w) : window(w) {}
      void UpdateST() override {}
      void RenderST() override {}
      bool SynchronizeST() override { return false; }
      void UpdateMT() override {}
      void RenderMT() override {}
      bool SynchronizeMT() override {
        if (++frames == 3) PostWindowMessage(window, kWM_Close, 0, 0);
        return false;
      }
    };
    engine.GetThreadManager().Add(GMemNew<Quit>(gmem, __FILE__, __LINE__, __func__, params.window));
    EXPECT_EQ(engine.Run(), eEngineResult_Success);
    EXPECT_EQ(engine.GetFrameId(), 3u);
    EXPECT_EQ(device->GetRecorder()->CallsStartingWith("Clear(").size(), 3u);
    EXPECT_EQ(engine.Terminate(), eEngineResult_Success);
  }
  CEngine::ResetCallbacks();
}

}  // namespace
