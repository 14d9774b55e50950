// The window framework: creates the window and the device and tells the
// application about the device's life through four callbacks.
//
// Order of the events:
//   CreateDevice:            created, reset
//   ResetDevice / resizing:  lost, (device reset), reset
//   Shutdown:                lost, destroyed
// A callback that is not set is skipped. The backend is chosen before the
// device is created: a window with OpenGL (the game), headless OpenGL, or the
// recording device (tests). The environment variable PL_GFX_BACKEND
// ("recording", "headless", "window") overrides the choice when set.
#pragma once

#include <cstdint>
#include <string>

#include "pl/export.h"
#include "pl/gfx/device.h"

namespace pl::gfx {

enum class FrameworkBackend : uint32_t { WindowGL = 0, HeadlessGL = 1, Recording = 2 };

struct DeviceSettings {
  const char* title = nullptr;  // null: "ORVD3DWnd"
  uint32_t width = 640;
  uint32_t height = 480;
  bool windowed = true;
  bool fixedSizeWindow = false;    // only a system menu and a minimise box
  uint32_t presentInterval = 0;    // 1: wait for vertical sync
  Format backBufferFormat = Format::X8R8G8B8;
  Format depthStencilFormat = Format::D24S8;
};

using DeviceCreatedCallback = Result (*)(IDevice* device, const SurfaceDesc* backBuffer, void* context);
using DeviceResetCallback = Result (*)(IDevice* device, const SurfaceDesc* backBuffer, void* context);
using DeviceLostCallback = void (*)(void* context);
using DeviceDestroyedCallback = void (*)(void* context);
// Raw window events for the input and message code (SDL_Event*); a true
// answer marks the event as handled.
using WindowEventHook = bool (*)(const void* event, void* context);

class PL_API Framework {
 public:
  Framework();
  ~Framework();
  Framework(const Framework&) = delete;
  Framework& operator=(const Framework&) = delete;

  // The process's framework.
  static Framework& Instance();

  void SetDeviceCreatedCallback(DeviceCreatedCallback callback, void* context);
  void SetDeviceResetCallback(DeviceResetCallback callback, void* context);
  void SetDeviceLostCallback(DeviceLostCallback callback, void* context);
  void SetDeviceDestroyedCallback(DeviceDestroyedCallback callback, void* context);
  void SetWindowEventHook(WindowEventHook hook, void* context);

  void SetBackend(FrameworkBackend backend);
  FrameworkBackend GetBackend() const;

  // Makes the window and the device; calls created, then reset. Fails
  // (and keeps nothing) when the backend cannot start; LastError says why.
  Result CreateDevice(const DeviceSettings& settings);
  IDevice* GetDevice() const;  // no reference added; null without a device
  const std::string& LastError() const;

  // lost, the device's Reset with the new size (0 keeps a size), reset.
  Result ResetDevice(uint32_t width, uint32_t height);
  // Compares the window's client area with the back buffer and resets the
  // device when they differ; true when it did.
  bool CheckForWindowSizeChange();
  // Headless backends have no window: this sets the size the window check
  // sees, as a resized window would.
  void SetClientSize(uint32_t width, uint32_t height);
  bool GetClientSize(uint32_t* width, uint32_t* height) const;

  // lost, destroyed; then the device is released and the window closed.
  void Shutdown();

  // Handles pending window events; false once the window was asked to close.
  bool PumpEvents();
  Result Present();
  void* GetWindow() const;  // the SDL window, or null

 private:
  struct State;
  State* s_;
};

}  // namespace pl::gfx
