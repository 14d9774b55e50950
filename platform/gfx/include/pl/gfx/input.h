// The input devices on SDL2: keyboard, mouse, pads of the common layout
// (game controllers) and other controllers (joysticks, wheels), with their
// motors. The engine's input device layer reads them in the shapes it is
// written for.
//
// Threads: the main thread pumps the window events (pl/gfx/window.h), which
// keep the key and mouse-button state, and calls SnapshotInput once per
// frame: it finds pads plugged in or out, reads every pad, and publishes one
// snapshot. The Read* calls may come from any thread and read only that
// snapshot; motor requests from any thread are queued and sent by the next
// SnapshotInput. The pointer is never grabbed or hidden for input.
//
// Keys are numbered by the engine's key table (codes 0 to 143, see
// InputKeyName); keys SDL has no scancode for never read pressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pl/export.h"

namespace pl::gfx {

constexpr int kInputKeyCount = 144;
constexpr int kInputPadUsers = 4;
constexpr uint32_t kInputHatCentred = 0xFFFFFFFFu;

// Button bits of a common-layout pad.
enum : uint16_t {
  kInputPadUp = 0x0001, kInputPadDown = 0x0002, kInputPadLeft = 0x0004, kInputPadRight = 0x0008,
  kInputPadStart = 0x0010, kInputPadBack = 0x0020, kInputPadLeftThumb = 0x0040, kInputPadRightThumb = 0x0080,
  kInputPadLeftShoulder = 0x0100, kInputPadRightShoulder = 0x0200, kInputPadA = 0x1000, kInputPadB = 0x2000,
  kInputPadX = 0x4000, kInputPadY = 0x8000
};

struct InputMouse {
  int32_t x, y, z;     // movement since the last read; z: the wheel, 120 a notch away from the player
  uint8_t buttons[8];  // 0x80 held: left, right, middle, X1, X2, then further buttons
};

struct InputPadState {
  uint16_t buttons;                       // kInputPad*
  uint8_t leftTrigger, rightTrigger;      // 0..255
  int16_t leftX, leftY, rightX, rightY;   // y grows upwards
};

struct InputJoystickState {
  int32_t axes[6];       // -127..127 after the dead zone
  int32_t sliders[2];    // axes beyond the sixth
  uint32_t hats[4];      // hundredths of a degree clockwise from forward, or kInputHatCentred
  uint8_t buttons[128];  // 0x80 held
};

struct InputJoystickInfo {
  uint32_t id;  // stays the same while the program runs, across unplugging
  bool wheel;
};

// Starts the devices (pairs with StopInput). Without the controller
// subsystem the keyboard and mouse still work. False, with the reason, when
// not even the events can start.
PL_API bool StartInput(std::string* error = nullptr);
PL_API void StopInput();
// Main thread, once per frame, after the events are pumped.
PL_API void SnapshotInput();

// The key table's name of a key code without its "KEYB_" prefix; null
// beyond the table.
PL_API const char* InputKeyName(int code);
// The window system's code of that key (an SDL scancode); 0 when it has none.
PL_API int InputKeySystemCode(int code);
// The window system's name of that key for the keyboard layout in use
// (UTF-8, terminated, within capacity bytes). False when the system has no
// name for it or the name does not fit.
PL_API bool InputKeySystemName(int code, char* out, size_t capacity);
// Puts a key press (or release) of the key table's name (without "KEYB_")
// into the window system's event queue, as if typed: it takes the whole
// input path from the next pump on. False for an unknown name or when the
// events are not running.
PL_API bool PushInputKey(const char* name, bool down);

// Every key press reads pressed once, in the order the presses came, one a
// frame, even when several fall between two snapshots. A press that waits
// behind others for longer than its lifetime (both the time and the
// snapshots, counted from the first snapshot that saw it) is dropped: at a
// frame rate far below the player's pace the game does not act on presses
// seconds after they were made.
constexpr uint32_t kDefaultTapLifetimeMs = 1500;
constexpr uint32_t kDefaultTapLifetimeFrames = 8;
PL_API void SetInputTapLifetime(uint32_t ms, uint32_t frames);

PL_API bool ReadInputKeys(uint8_t keys[kInputKeyCount]);
// Takes the movement gathered since the last read.
PL_API bool ReadInputMouse(InputMouse* out);
// The pointer on the screen; false (and -1, -1) when it cannot be read.
PL_API bool ReadInputCursor(int32_t* x, int32_t* y);
// Shows or hides the system's pointer over the program's windows; nothing
// without a display.
PL_API void SetInputCursorVisible(bool visible);

// Common-layout pads: the first four in device order are users 0..3; a pad
// plugged in takes the lowest free user.
PL_API bool ReadInputPad(int user, InputPadState* out);
PL_API bool InputPadIsWheel(int user, bool* wheel);
// Speeds 0..65535 (left: low frequency, right: high frequency); zeros stop.
PL_API void SetInputPadRumble(int user, uint16_t left, uint16_t right);

// Other controllers: those attached that SDL does not know as pads of the
// common layout.
PL_API void ListInputJoysticks(std::vector<InputJoystickInfo>* out);
// deadZone: ten-thousandths of the axis range.
PL_API bool OpenInputJoystick(uint32_t id, int deadZone);
PL_API void CloseInputJoystick(uint32_t id);
// Whether an opened controller is attached now (one that comes back is
// opened again by SnapshotInput).
PL_API bool InputJoystickAttached(uint32_t id);
PL_API bool ReadInputJoystick(uint32_t id, InputJoystickState* out);
PL_API bool InputJoystickHasForce(uint32_t id);
// A constant force: direction (x, y), magnitude 0..10000 (0 stops it).
PL_API void SetInputJoystickForce(uint32_t id, int32_t x, int32_t y, int32_t magnitude);

}  // namespace pl::gfx
