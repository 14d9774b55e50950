// The window framework under the engine: it owns the window, creates the
// graphics device, pumps window messages and drives one frame at a time
// (frame-move handler, frame-render handler, present). The engine and its
// render device register their handlers with it; the runtime's CSdlFramework
// (engine/runtime/SdlFramework.h) is the real one, tests drive the engine
// with their own. It sits with the renderer, which creates its device
// through it, so that the runtime depends on the renderer and never the
// reverse.
#pragma once

#include <cstdint>

#include "engine/render/EngineTypes.h"
#include "engine/render/WindowMessages.h"
#include "orv/OrvExport.h"

namespace ORV {

// Device creation flag: the device is used from several threads.
constexpr uint32_t kDeviceCreateMultithreaded = 0x4;
// Surface formats the device settings use.
constexpr uint32_t kFormatA8R8G8B8 = 21;
constexpr uint32_t kFormatX8R8G8B8 = 22;
constexpr uint32_t kFormatD24S8 = 75;

// Presentation parameters of the device the framework is about to create.
struct SPresentParameters {
  uint32_t backBufferWidth;
  uint32_t backBufferHeight;
  uint32_t backBufferFormat;
  uint32_t backBufferCount;
  uint32_t multiSampleType;
  uint32_t multiSampleQuality;
  uint32_t swapEffect;
  void* deviceWindow;
  bool windowed;
  bool enableAutoDepthStencil;
  uint32_t autoDepthStencilFormat;
  uint32_t flags;
  uint32_t fullScreenRefreshRate;  // 0: the display's own
  uint32_t presentationInterval;
};

// The record handed to the modify-device-settings callback (id 10) before
// the device is created or reset.
struct SDeviceSettings {
  uint32_t adapterOrdinal;
  uint32_t deviceType;
  uint32_t adapterFormat;
  uint32_t behaviorFlags;
  SPresentParameters pp;
};

// Framework handler signatures (context last).
using PFN_FrameMoveHandler = void (*)(double time, float elapsed, void* context);
using PFN_FrameRenderHandler = void (*)(void* device, double time, float elapsed, void* context);

class ORV_API IWindowFramework {
 public:
  virtual ~IWindowFramework();

  // Starts the windowing system; false when it cannot start.
  virtual bool Init() = 0;
  // Adopts an existing window; the framework leaves its messages alone.
  virtual bool SetWindow(void* window) = 0;
  virtual bool GetClientSize(void* window, uint32_t* width, uint32_t* height) = 0;
  // Creates the framework's window (client area 640 x 480 at (0, 0)).
  // fixedSize: no resizing or maximising.
  virtual bool CreateWindow(const char16_t* title, bool fixedSize) = 0;
  virtual void* GetWindow() = 0;
  virtual void* GetInstance() = 0;

  // ---- handlers (a null function removes the handler)
  virtual void SetCallbackDeviceCreated(PFN_DeviceCreatedCallback function, void* context) = 0;
  virtual void SetCallbackDeviceReset(PFN_DeviceResetCallback function, void* context) = 0;
  virtual void SetCallbackDeviceLost(PFN_DeviceLostCallback function, void* context) = 0;
  virtual void SetCallbackDeviceDestroyed(PFN_DeviceDestroyedCallback function, void* context) = 0;
  virtual void SetCallbackDeviceAcceptable(PFN_DeviceAcceptableCallback function, void* context) = 0;
  virtual void SetCallbackModifyDeviceSettings(PFN_ModifyDeviceSettingsCallback function, void* context) = 0;
  virtual void SetCallbackMsgProc(PFN_WindowMessageCallback function, void* context) = 0;
  virtual void SetCallbackKeyboard(PFN_KeyboardCallback function, void* context) = 0;
  virtual void SetCallbackMouse(PFN_MouseCallback function, void* context) = 0;
  virtual void SetCallbackFrameMove(PFN_FrameMoveHandler function, void* context) = 0;
  virtual void SetCallbackFrameRender(PFN_FrameRenderHandler function, void* context) = 0;

  // Creates the graphics device (the modify-device-settings handler sees the
  // settings first) and reports device created and reset. False when no
  // device could be made.
  virtual bool CreateDevice(bool windowed, uint32_t width, uint32_t height) = 0;
  // The graphics device (pl::gfx::IDevice*), null before CreateDevice.
  virtual void* GetDevice() = 0;
  // The object the device was created from; null where there is none.
  virtual void* GetD3DObject() = 0;

  // ---- messages
  // Takes the next waiting message off the queue; false when none waits.
  virtual bool PeekMessage(SWindowMessage* message) = 0;
  // Hands a message to the window: the message hook, then the keyboard and
  // mouse handlers, then the framework's own handling (a close ends the loop
  // with kWM_Quit).
  virtual void DispatchMessage(const SWindowMessage& message) = 0;
  // Thread-safe.
  virtual bool PostMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

  // ---- frame
  // One frame: frame-move handler, frame-render handler (unless rendering is
  // paused), present.
  virtual void Render3DEnvironment() = 0;
  virtual bool IsRenderingPaused() = 0;
  // Frames a second drawn at most, 0 when frames come as fast as they are
  // drawn.
  virtual uint32_t GetFrameRateCeiling() const { return 0; }
  // Resets the device when the window's client size no longer matches the
  // back buffer.
  virtual void CheckForWindowSizeChange() = 0;
  // Releases the device (device lost and destroyed handlers run) and the
  // window.
  virtual void Shutdown(int exitCode) = 0;
};

// The framework of the running engine: the one PostWindowMessage
// (WindowMessages.h) addresses. The engine makes its framework active when
// it starts; ReleaseActiveWindowFramework clears it only while it is still
// the given one, so a second engine's framework is never dropped by the first.
void SetActiveWindowFramework(IWindowFramework* framework);
void ReleaseActiveWindowFramework(IWindowFramework* framework);

}  // namespace ORV
