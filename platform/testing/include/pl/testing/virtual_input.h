// Virtual input devices for tests (built only with the tests): SDL's
// virtual joysticks as a pad of the common layout or as another controller,
// and keyboard and mouse events pushed into the event queue. The input
// layer (pl/gfx/input.h) sees them as it sees real devices, headless.
#pragma once

#include <atomic>
#include <cstdint>

namespace pl::testing {

// Buttons and axes of a virtual pad of the common layout.
enum PadButton { kButtonA = 0, kButtonB, kButtonX, kButtonY, kButtonBack, kButtonGuide, kButtonStart,
                 kButtonLeftStick, kButtonRightStick, kButtonLeftShoulder, kButtonRightShoulder,
                 kButtonDPadUp, kButtonDPadDown, kButtonDPadLeft, kButtonDPadRight };
enum PadAxis { kAxisLeftX = 0, kAxisLeftY, kAxisRightX, kAxisRightY, kAxisTriggerLeft, kAxisTriggerRight };
// Hat positions.
enum : uint8_t { kHatCentred = 0, kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8 };

class VirtualDevice {
 public:
  // A pad SDL knows as a game controller (the common layout).
  static VirtualDevice* AttachPad();
  // Another controller: a flight stick (or a wheel) with axes, buttons and hats.
  static VirtualDevice* AttachJoystick(int axes, int buttons, int hats, bool wheel);
  ~VirtualDevice();  // detaches

  bool Attached() const { return m_handle != nullptr; }
  // Unplugs it, and plugs the same device back in.
  void Detach();
  bool Reattach();

  void SetButton(int button, bool down);
  void SetAxis(int axis, int16_t value);
  void SetHat(int hat, uint8_t position);

  // What SDL asked the device's motors to do last.
  std::atomic<uint16_t> rumbleLow{0}, rumbleHigh{0};
  std::atomic<int> rumbles{0};

 private:
  VirtualDevice() = default;
  bool Attach();
  void* m_handle = nullptr;  // SDL_Joystick*
  int m_type = 0, m_axes = 0, m_buttons = 0, m_hats = 0;
};

// Starts SDL's video (dummy driver when none is set) and event subsystems
// for a test; pairs with StopTestVideo.
bool StartTestVideo();
void StopTestVideo();

// Pushed events. Keys by their key-table name without "KEYB_" (pl/gfx/input.h).
bool PushKey(const char* name, bool down);
// Mouse buttons 1 left, 2 middle, 3 right, 4 X1, 5 X2.
bool PushMouseButton(int sdlButton, bool down);
bool PushMouseMotion(int dx, int dy);
bool PushWheel(int notches);
// Pointer events at a place of a window (pl/gfx/surface_window.h): a move
// to x, y, and a press or release there (clicks 2: a double click).
bool PushMouseMoveTo(int x, int y);
bool PushMouseButtonAt(int sdlButton, bool down, int x, int y, int clicks = 1);
// Typed text, as a keyboard layout delivers it.
bool PushText(const char* utf8);

}  // namespace pl::testing
