// The engine's window framework on the platform's window events
// (pl/gfx/window.h) and graphics framework (pl/gfx/framework.h). With a display it renders into an OpenGL
// window; without one (or when the window cannot be made) it renders headless
// through EGL. The environment variable PL_GFX_BACKEND ("window",
// "headless", "recording") forces a backend.
//
// In a window the engine draws no more frames a second than the display
// shows (its refresh rate, 60 when it does not say), whether or not the
// present waits for the vertical blank: a menu the player reads costs a
// frame per refresh, not a processor. ORV_TEST_FRAME_RATE (a whole number
// of frames a second) sets that ceiling instead, also headless: a test run
// that waits on real-time clocks draws no frames nobody looks at. Headless
// without it the frames come as fast as they are drawn. The ceiling holds
// on average: a frame that starts late lets the next one start that much
// sooner, so the rate reaches the ceiling, and frames slower than the
// ceiling are never held back.
//
// The window handle it hands out is its own opaque record, valid from
// CreateWindow on whatever the backend; messages posted to it go through the
// framework's queue. Window-system events (window closed, focus, size, keys, mouse,
// and the quit that SIGINT/SIGTERM/SIGHUP raise) arrive as window messages
// (WindowMessages.h).
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/Framework.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/Thread.h"

namespace pl {
struct Module;
namespace gfx {
class IDevice;
struct InputEvent;
struct SurfaceDesc;
}  // namespace gfx
}  // namespace pl

namespace ORV {

// Turns one window-system event into the window message it stands for;
// false for events that carry none.
ORV_API bool InputEventToMessage(const pl::gfx::InputEvent& event, void* window, SWindowMessage* out);

// The frames a second of ORV_TEST_FRAME_RATE's text: a whole number from 1
// to 1000; anything else (unset, 0, a sign, trailing characters, too many)
// is 0, no rate asked.
ORV_API uint32_t ParseFrameRateCeiling(const char* text);

// The frames a second drawn at most (0: no ceiling): the rate the test
// asks for when it asks; else, in a window, the display's refresh rate in
// hertz, or 60 when the display gives none; else (headless) none.
ORV_API uint32_t ChooseFrameRateCeiling(uint32_t testRate, bool window, uint32_t displayHertz);

// When the frame after one may start, in counter ticks: a period after the
// time the frame was due, so that a start a little late is made up by the
// next; but a period after its start when it started more than a period
// late (after a slow frame, a pause), so that frames are never drawn in a
// burst to catch up.
ORV_API int64_t NextFrameDue(int64_t due, int64_t start, int64_t period);

class ORV_API CSdlFramework : public IWindowFramework {
 public:
  CSdlFramework();
  ~CSdlFramework() override;

  bool Init() override;
  bool SetWindow(void* window) override;
  bool GetClientSize(void* window, uint32_t* width, uint32_t* height) override;
  bool CreateWindow(const char16_t* title, bool fixedSize) override;
  void* GetWindow() override;
  void* GetInstance() override;

  void SetCallbackDeviceCreated(PFN_DeviceCreatedCallback function, void* context) override;
  void SetCallbackDeviceReset(PFN_DeviceResetCallback function, void* context) override;
  void SetCallbackDeviceLost(PFN_DeviceLostCallback function, void* context) override;
  void SetCallbackDeviceDestroyed(PFN_DeviceDestroyedCallback function, void* context) override;
  void SetCallbackDeviceAcceptable(PFN_DeviceAcceptableCallback function, void* context) override;
  void SetCallbackModifyDeviceSettings(PFN_ModifyDeviceSettingsCallback function, void* context) override;
  void SetCallbackMsgProc(PFN_WindowMessageCallback function, void* context) override;
  void SetCallbackKeyboard(PFN_KeyboardCallback function, void* context) override;
  void SetCallbackMouse(PFN_MouseCallback function, void* context) override;
  void SetCallbackFrameMove(PFN_FrameMoveHandler function, void* context) override;
  void SetCallbackFrameRender(PFN_FrameRenderHandler function, void* context) override;

  bool CreateDevice(bool windowed, uint32_t width, uint32_t height) override;
  void* GetDevice() override;
  void* GetD3DObject() override { return nullptr; }

  bool PeekMessage(SWindowMessage* message) override;
  void DispatchMessage(const SWindowMessage& message) override;
  bool PostMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  void Render3DEnvironment() override;
  bool IsRenderingPaused() override { return m_bPaused; }
  void CheckForWindowSizeChange() override;
  void Shutdown(int exitCode) override;

  // The title the window was created with (UTF-8).
  const std::string& GetTitle() const { return m_sTitle; }
  // The settings the device was created with (after the modify-device-
  // settings handler).
  const SDeviceSettings& GetDeviceSettings() const { return m_oSettings; }
  // Frames presented so far.
  uint64_t GetFrameCount() const { return m_uFrames; }
  // Frames a second at most (0: as fast as they come); Init takes it from
  // ORV_TEST_FRAME_RATE, CreateDevice from the display when that gives none.
  void SetFrameRateCeiling(uint32_t framesPerSecond) { m_uFrameRateCeiling = framesPerSecond; }
  uint32_t GetFrameRateCeiling() const override { return m_uFrameRateCeiling; }

 private:
  static int32_t OnCreated(pl::gfx::IDevice* device, const pl::gfx::SurfaceDesc* desc, void* self);
  static int32_t OnReset(pl::gfx::IDevice* device, const pl::gfx::SurfaceDesc* desc, void* self);
  static void OnLost(void* self);
  static void OnDestroyed(void* self);
  void PollSdlEvents();
  // Device lost and destroyed handlers, then the device goes.
  void ReleaseDevice();

  struct SWindowRecord {
    uint32_t magic;
  } m_oWindow;
  bool m_bHasWindow;
  bool m_bAdopted;
  bool m_bEventsStarted;
  bool m_bDevice;
  bool m_bPaused;
  std::string m_sTitle;
  bool m_bFixedSize;
  pl::Module* m_pInstance;
  SDeviceSettings m_oSettings;

  PFN_DeviceCreatedCallback m_pfnCreated = nullptr;
  void* m_pCreatedContext = nullptr;
  PFN_DeviceResetCallback m_pfnReset = nullptr;
  void* m_pResetContext = nullptr;
  PFN_DeviceLostCallback m_pfnLost = nullptr;
  void* m_pLostContext = nullptr;
  PFN_DeviceDestroyedCallback m_pfnDestroyed = nullptr;
  void* m_pDestroyedContext = nullptr;
  PFN_DeviceAcceptableCallback m_pfnAcceptable = nullptr;
  void* m_pAcceptableContext = nullptr;
  PFN_ModifyDeviceSettingsCallback m_pfnModify = nullptr;
  void* m_pModifyContext = nullptr;
  PFN_WindowMessageCallback m_pfnMsgProc = nullptr;
  void* m_pMsgProcContext = nullptr;
  PFN_KeyboardCallback m_pfnKeyboard = nullptr;
  void* m_pKeyboardContext = nullptr;
  PFN_MouseCallback m_pfnMouse = nullptr;
  void* m_pMouseContext = nullptr;
  PFN_FrameMoveHandler m_pfnFrameMove = nullptr;
  void* m_pFrameMoveContext = nullptr;
  PFN_FrameRenderHandler m_pfnFrameRender = nullptr;
  void* m_pFrameRenderContext = nullptr;

  CMutex m_oQueueLock;
  CGrowableArray<SWindowMessage> m_queue;
  long m_lCreatedResult;  // the device-created handler's answer
  int64_t m_iStartCounter;
  int64_t m_iLastCounter;
  uint64_t m_uFrames;
  int64_t m_iFrameDue = 0;  // the counter at which the next frame may start
  uint32_t m_uTestFrameRate = 0;
  uint32_t m_uFrameRateCeiling = 0;
};

// The framework the engine uses when none was given (CSdlFramework).
ORV_API IWindowFramework* CreateDefaultWindowFramework();
ORV_API void DestroyDefaultWindowFramework(IWindowFramework* framework);

}  // namespace ORV
