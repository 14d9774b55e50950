// The window system's events and input state, for the engine's window
// framework. The window itself comes with the graphics device
// (pl/gfx/framework.h); this header is how the code above hears what the
// player and the desktop do with it.
//
// Events arrive as plain records. Keys come as virtual-key codes: letters
// and digits as their upper-case characters, F1..F12 from 0x70, the numeric
// pad's digits from 0x60, and the usual codes of the named keys (Escape
// 0x1B, Return 0x0D, the arrows 0x25..0x28, ...); keys without a code are
// not reported.
#pragma once

#include <cstdint>
#include <string>

#include "pl/export.h"

namespace pl::gfx {

enum class EventKind : uint8_t {
  Quit,         // the session or a signal (SIGINT, SIGTERM, SIGHUP) asks the program to end
  Close,        // the window's close button
  FocusGained,
  FocusLost,
  Minimized,
  Restored,
  Resized,      // x, y: the new client size
  KeyDown,      // key, modifiers, repeat
  KeyUp,
  ButtonDown,   // button, x, y
  ButtonUp,
  Wheel,        // wheel (notches, away from the player positive), x, y: the pointer
  MouseMove,    // x, y
  WindowLost    // another client destroyed the window: nothing can be shown
                // or asked any more (reported once)
};

enum class MouseButton : uint8_t { Left, Right, Middle, X1, X2 };

// Modifier keys held, and mouse buttons held, as bit sets.
enum : uint32_t { kModShift = 1, kModControl = 2, kModAlt = 4 };
enum : uint32_t { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4, kButtonX1 = 8, kButtonX2 = 16 };

struct InputEvent {
  EventKind kind;
  uint32_t key;        // virtual-key code
  uint32_t modifiers;  // kMod* at the time of a key event
  bool repeat;         // a key held down repeating
  MouseButton button;
  int32_t x, y;
  int32_t wheel;
};

// Starts the event system (also for a headless run: it turns SIGINT,
// SIGTERM and SIGHUP into Quit). Calls pair with StopEvents. The signals
// stay caught after StopEvents, for the rest of the process: one arriving
// while the program shuts down no longer ends it half way. False, with the
// reason in *error, when it cannot start.
PL_API bool StartEvents(std::string* error = nullptr);
PL_API void StopEvents();
// The next pending event of interest; false when none is waiting.
PL_API bool PollEvent(InputEvent* event);
// Turns one window-system event (SDL_Event*) into an InputEvent; false for
// events that carry nothing of interest.
PL_API bool TranslateEvent(const void* systemEvent, InputEvent* event);

// Held mouse buttons (kButton*) and modifier keys (kMod*).
PL_API uint32_t MouseButtonsHeld();
PL_API uint32_t ModifiersHeld();

// Sets the refresh rate of a full-screen window (Framework::GetWindow()).
PL_API bool SetFullScreenRefreshRate(void* window, uint32_t hertz);
// The refresh rate in hertz of the display mode a window shows on now: the
// most frames a second the player can see. 0 when the display does not say
// (a virtual X server) or there is no window.
PL_API uint32_t WindowRefreshRate(void* window);

}  // namespace pl::gfx
