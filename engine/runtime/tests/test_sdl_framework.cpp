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

// A window draws no more frames than its display shows, 60 a second when
// the display does not say (a virtual X server); a test's rate replaces
// that, headless too; headless without one nothing holds frames back.
TEST(FrameRateCeiling, IsTheDisplaysRefreshRateInAWindow) {
  const struct {
    uint32_t testRate;
    bool window;
    uint32_t displayHertz;
    uint32_t ceiling;
  } cases[] = {
      {0, true, 144, 144}, {0, true, 60, 60},  {0, true, 0, 60},  {30, true, 144, 30},
      {30, false, 0, 30},  {0, false, 75, 0},  {0, false, 0, 0},  {1000, true, 60, 1000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseFrameRateCeiling(c.testRate, c.window, c.displayHertz), c.ceiling)
        << c.testRate << (c.window ? " window " : " headless ") << c.displayHertz;
}

// Frames due on a grid of periods of 10 ticks: a start a little late is
// made up by the next frame (so sleeps that overshoot do not lower the
// rate), a start more than a period late leaves the grid (no burst of
// frames to catch up), and slow frames start whenever they are done.
TEST(FrameRateCeiling, FramesAreDueAPeriodApartOnAverage) {
  const struct {
    const char* what;
    int64_t due, start, next;
  } cases[] = {
      {"on time", 100, 100, 110},
      {"a little late: made up", 100, 103, 110},
      {"late by just a period", 100, 110, 110},
      {"more than a period late: a new grid", 100, 111, 121},
      {"long after (a pause)", 100, 5000, 5010},
  };
  for (const auto& c : cases) EXPECT_EQ(NextFrameDue(c.due, c.start, 10), c.next) << c.what;

  // Frames of 13 ticks' work under a period of 10 are never held back,
  // and however long they run the next is never due further ahead than
  // a period after the start of the one before.
  int64_t due = 0;
  for (int64_t start = 0; start < 1000; start += 13) {
    ASSERT_LE(due, start) << "a slow frame waited";
    due = NextFrameDue(due, start, 10);
    ASSERT_LE(due, start + 10);
  }
  // Frames that overshoot their due time by 3 ticks each still come ten
  // to a hundred ticks.
  due = 0;
  int frames = 0;
  for (int64_t start = 0; start < 100; start = due + 3, ++frames) due = NextFrameDue(due, start, 10);
  EXPECT_EQ(frames, 10);
}

std::vector<float>* g_elapsed = nullptr;
void NoteElapsed(double, float elapsed, void*) { g_elapsed->push_back(elapsed); }

// Under a ceiling of 50 frames a second six frames take at least four
// periods, however little they do (the ceiling holds on average: one
// start may make up for the lateness of the one before). Headless without
// a test's rate the framework holds no frame back.
TEST_F(SdlFrameworkTest, FrameRateCeilingSpacesTheFrames) {
  {
    CSdlFramework framework;
    ASSERT_TRUE(framework.Init());
    ASSERT_TRUE(framework.CreateWindow(u"Unpaced", true));
    ASSERT_TRUE(framework.CreateDevice(true, 16, 16));
    EXPECT_EQ(framework.GetFrameRateCeiling(), 0u);
    framework.Shutdown(0);
  }
  std::vector<float> elapsed;
  g_elapsed = &elapsed;
  setenv("ORV_TEST_FRAME_RATE", "50", 1);
  {
    CSdlFramework framework;
    ASSERT_TRUE(framework.Init());
    unsetenv("ORV_TEST_FRAME_RATE");
    ASSERT_TRUE(framework.CreateWindow(u"Paced", true));
    ASSERT_TRUE(framework.CreateDevice(true, 16, 16));
    EXPECT_EQ(framework.GetFrameRateCeiling(), 50u);
    framework.SetCallbackFrameMove(&NoteElapsed, nullptr);
    for (int i = 0; i < 6; ++i) framework.Render3DEnvironment();
    EXPECT_EQ(framework.GetFrameCount(), 6u);
    ASSERT_EQ(elapsed.size(), 6u);
    float span = 0.0f;
    for (size_t i = 1; i < elapsed.size(); ++i) span += elapsed[i];
    EXPECT_GE(span, 0.0799f);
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
