// ORV::IInputBackend: what the input device layer (CDX9InputManager) asks
// of the platform's devices, in the shapes its rules are written for:
// a pressed state per key-table code, mouse movement since the last read,
// common-layout pads by user index (0 to 3) with their triggers in 0..255
// and sticks growing upwards, and other controllers (joysticks, wheels)
// with axes in -127..127 after their dead zone, hats in hundredths of a
// degree and up to 128 buttons.
//
// The SDL backend (SdlInputBackend.h) reads a snapshot the main thread takes
// once per frame (Snapshot) and queues motor requests for it; the tests
// give a scripted one.
#pragma once

#include <cstdint>

#include "engine/runtime/InputData.h"
#include "orv/GrowableArray.h"

namespace ORV {

struct SMouseRead {
  int32_t x, y, z;     // movement since the last read; z: the wheel, 120 a notch
  uint8_t buttons[8];  // 0x80 when held
};

// Button bits of a common-layout pad.
enum : uint16_t {
  kPadDPadUp = 0x0001, kPadDPadDown = 0x0002, kPadDPadLeft = 0x0004, kPadDPadRight = 0x0008,
  kPadStart = 0x0010, kPadBack = 0x0020, kPadLeftThumb = 0x0040, kPadRightThumb = 0x0080,
  kPadLeftShoulder = 0x0100, kPadRightShoulder = 0x0200, kPadA = 0x1000, kPadB = 0x2000,
  kPadX = 0x4000, kPadY = 0x8000
};

struct SControllerRead {
  uint16_t buttons;
  uint8_t leftTrigger, rightTrigger;  // 0..255
  int16_t thumbLX, thumbLY, thumbRX, thumbRY;  // y grows upwards
};

constexpr uint32_t kHatCentred = 0xFFFFFFFFu;

struct SJoystickRead {
  int32_t axes[6];     // x, y, z, rotation x, y, z: -127..127
  int32_t sliders[2];  // -127..127
  uint32_t hats[4];    // hundredths of a degree clockwise from forward; kHatCentred
  uint8_t buttons[128];  // 0x80 when held
};

struct SJoystickInfo {
  uint32_t id;  // the backend's handle of the controller
  bool wheel;
};

class IInputBackend {
 public:
  virtual ~IInputBackend() = default;

  virtual bool Start() = 0;
  virtual void Stop() = 0;
  // Main thread, once per frame, while the update side does not read.
  virtual void Snapshot() = 0;

  virtual bool OpenKeyboard() = 0;
  virtual void CloseKeyboard() = 0;
  // keys[code] has its high bit set when the key of that table code is down.
  virtual bool ReadKeyboard(uint8_t keys[kKeyboardKeyCount]) = 0;
  virtual bool OpenMouse() = 0;
  virtual void CloseMouse() = 0;
  virtual bool ReadMouse(SMouseRead* out) = 0;
  // The pointer's position on the screen.
  virtual bool ReadCursor(int32_t* x, int32_t* y) = 0;

  // Common-layout pads by user index 0..3.
  virtual bool GetControllerCapabilities(int user, bool* wheel) = 0;
  virtual bool GetControllerState(int user, SControllerRead* out) = 0;
  virtual bool SetControllerVibration(int user, uint16_t left, uint16_t right) = 0;

  // Other controllers: the attached ones, then by their id.
  virtual void EnumerateJoysticks(CGrowableArray<SJoystickInfo>& out) = 0;
  // deadZone in ten-thousandths of the axis range.
  virtual bool OpenJoystick(uint32_t id, int deadZone) = 0;
  // Attaches again to a controller that was unplugged; true when it is there.
  virtual bool AcquireJoystick(uint32_t id) = 0;
  virtual bool ReadJoystick(uint32_t id, SJoystickRead* out) = 0;
  // A constant force the controller can play; false when it has none.
  virtual bool CreateJoystickEffect(uint32_t id) = 0;
  // Direction (x, y) and magnitude in 0..10000.
  virtual bool SetJoystickEffect(uint32_t id, int32_t x, int32_t y, int32_t magnitude) = 0;
  virtual void CloseJoystick(uint32_t id) = 0;
};

}  // namespace ORV
