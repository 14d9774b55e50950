// The SDL window framework: event translation, and the framework itself on
// the platform's recording device (no display, no GPU).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/runtime/SdlFramework.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace {

using namespace ORV;

SDL_Event KeyEvent(SDL_Keycode key, bool down, Uint16 mod = 0) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  return e;
}

TEST(SdlEvents, TranslateToWindowMessages) {
  int window = 0;
  SWindowMessage m;
  SDL_Event e;
  std::memset(&e, 0, sizeof e);

  e.type = SDL_QUIT;
  ASSERT_TRUE(SdlEventToMessage(&e, &window, &m));
  EXPECT_EQ(m.message, kWM_Close);
  EXPECT_EQ(m.window, &window);

  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  ASSERT_TRUE(SdlEventToMessage(&e, &window, &m));
  EXPECT_EQ(m.message, kWM_ActivateApp);
  EXPECT_EQ(m.wParam, 0u);
  e.window.event = SDL_WINDOWEVENT_MINIMIZED;
  ASSERT_TRUE(SdlEventToMessage(&e, &window, &m));
  EXPECT_EQ(m.message, kWM_Size);
  EXPECT_EQ(m.wParam, 1u);

  e = KeyEvent(SDLK_a, true);
  ASSERT_TRUE(SdlEventToMessage(&e, &window, &m));
  EXPECT_EQ(m.message, kWM_KeyDown);
  EXPECT_EQ(m.wParam, uintptr_t{'A'});
  e = KeyEvent(SDLK_F4, true, KMOD_LALT);
  ASSERT_TRUE(SdlEventToMessage(&e, &window, &m));
  EXPECT_EQ(m.message, kWM_SysKeyDown);
  EXPECT_EQ(m.wParam, uintptr_t{kVK_F1 + 3});
  EXPECT_NE(static_cast<uint32_t>(m.lParam) & (1u << 29), 0u);
  e = KeyEvent(SDLK_ESCAPE, false);
  ASSERT_TRUE(SdlEventToMessage(&e, &window, &m));
  EXPECT_EQ(m.message, kWM_KeyUp);
  EXPECT_EQ(m.wParam, uintptr_t{kVK_Escape});
  e = KeyEvent(SDLK_CAPSLOCK, true);
  EXPECT_FALSE(SdlEventToMessage(&e, &window, &m));

  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 10;
  e.button.y = 20;
  ASSERT_TRUE(SdlEventToMessage(&e, &window, &m));
  EXPECT_EQ(m.message, kWM_RButtonDown);
  EXPECT_EQ(m.lParam, (20 << 16) | 10);

  EXPECT_EQ(SdlKeyToVirtualKey(SDLK_7), uintptr_t{'7'});
  EXPECT_EQ(SdlKeyToVirtualKey(SDLK_KP_0), kVK_Numpad0);
  EXPECT_EQ(SdlKeyToVirtualKey(SDLK_LEFT), kVK_Left);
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
