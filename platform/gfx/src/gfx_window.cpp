// Window-system events and input state on SDL2.
#include <SDL2/SDL.h>

#include "end_signals.h"
#include "input_events.h"
#include "window_lost.h"
#include "pl/gfx/window.h"

namespace pl::gfx {

namespace {

// Virtual-key codes of the named keys.
constexpr uint32_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11,
                   kVkMenu = 0x12, kVkPause = 0x13, kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21,
                   kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27,
                   kVkDown = 0x28, kVkInsert = 0x2D, kVkDelete = 0x2E, kVkNumpad0 = 0x60, kVkF1 = 0x70;

// Converts an SDL key to a virtual-key code, or 0 when there is none, which makes TranslateEvent
// drop the key. Left and right Shift, Ctrl and Alt share one code each, and so do both Enter keys.
uint32_t VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
  // Works by offset because SDL numbers F1 to F12 in a row: F5 gives 0x70 + 4 = 0x74. F13 does not
  // follow F12 there, so the range cannot simply be extended.
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + static_cast<uint32_t>(key - SDLK_F1);
  // SDL places keypad 0 after keypad 9, so the run starts at 1 and 0 has its own case below.
  // Keypad 3 gives 0x60 + 1 + 2 = 0x63.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return kVkNumpad0 + 1 + static_cast<uint32_t>(key - SDLK_KP_1);
  switch (key) {
    case SDLK_KP_0: return kVkNumpad0;
    case SDLK_BACKSPACE: return kVkBack;
    case SDLK_TAB: return kVkTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kVkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kVkControl;
    case SDLK_LALT:
    case SDLK_RALT: return kVkMenu;
    case SDLK_PAUSE: return kVkPause;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_PAGEUP: return kVkPrior;
    case SDLK_PAGEDOWN: return kVkNext;
    case SDLK_END: return kVkEnd;
    case SDLK_HOME: return kVkHome;
    case SDLK_LEFT: return kVkLeft;
    case SDLK_UP: return kVkUp;
    case SDLK_RIGHT: return kVkRight;
    case SDLK_DOWN: return kVkDown;
    case SDLK_INSERT: return kVkInsert;
    case SDLK_DELETE: return kVkDelete;
    default: return 0;
  }
}

// Each KMOD mask covers the left and the right key, so either one sets the flag. Lock keys are
// ignored.
uint32_t Modifiers(uint16_t mod) {
  uint32_t out = 0;
  if (mod & KMOD_SHIFT) out |= kModShift;
  if (mod & KMOD_CTRL) out |= kModControl;
  if (mod & KMOD_ALT) out |= kModAlt;
  return out;
}

// Leaves out untouched when it returns false, which happens for buttons beyond the five listed.
bool Button(uint8_t sdl, MouseButton* out) {
  switch (sdl) {
    case SDL_BUTTON_LEFT: *out = MouseButton::Left; return true;
    case SDL_BUTTON_RIGHT: *out = MouseButton::Right; return true;
    case SDL_BUTTON_MIDDLE: *out = MouseButton::Middle; return true;
    case SDL_BUTTON_X1: *out = MouseButton::X1; return true;
    case SDL_BUTTON_X2: *out = MouseButton::X2; return true;
    default: return false;
  }
}

}  // namespace

// systemEvent must point to an SDL_Event. The result is reset first, so out is overwritten even
// when the event is not one to report and false is returned. Window ids are not compared, so
// events of any SDL window are translated.
bool TranslateEvent(const void* systemEvent, InputEvent* out) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(systemEvent);
  *out = InputEvent{};
  switch (e.type) {
    case SDL_QUIT:
      out->kind = EventKind::Quit;
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out->kind = EventKind::Close; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out->kind = EventKind::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out->kind = EventKind::FocusLost; return true;
        case SDL_WINDOWEVENT_MINIMIZED: out->kind = EventKind::Minimized; return true;
        case SDL_WINDOWEVENT_RESTORED: out->kind = EventKind::Restored; return true;
        // SDL sends this for resizes by the user and by the program alike. The new width and
        // height travel in x and y.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out->kind = EventKind::Resized;
          out->x = e.window.data1;
          out->y = e.window.data2;
          return true;
        default: return false;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out->key = VirtualKey(e.key.keysym.sym);
      // The key is checked before the kind is set, so an unmapped key is reported neither as
      // pressed nor as released.
      if (!out->key) return false;
      out->kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
      out->modifiers = Modifiers(e.key.keysym.mod);
      // Marks the key-downs that the system generates while a key is held, letting the caller tell
      // them from a first press.
      out->repeat = e.key.repeat != 0;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!Button(e.button.button, &out->button)) return false;
      out->kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::ButtonDown : EventKind::ButtonUp;
      out->x = e.button.x;
      out->y = e.button.y;
      return true;
    case SDL_MOUSEWHEEL:
      out->kind = EventKind::Wheel;
      out->wheel = e.wheel.y;
      // The wheel event carries no position: the pointer's is the one.
      SDL_GetMouseState(&out->x, &out->y);
      return true;
    case SDL_MOUSEMOTION:
      out->kind = EventKind::MouseMove;
      out->x = e.motion.x;
      out->y = e.motion.y;
      return true;
    default:
      return false;
  }
}

bool StartEvents(std::string* error) {
  // The end signals are the platform's own (end_signals.h): SDL's handlers
  // would stand in for them, and put the default action back as it stops.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Done before SDL starts and regardless of whether it succeeds; PollEvent collects the signals
  // through TakeEndSignal.
  detail::CatchEndSignals();
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) return true;
  if (error) *error = SDL_GetError();
  return false;
}

// Pairs with one successful StartEvents. SDL counts the starts, so its event system stays up while
// another user still holds it.
void StopEvents() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

// Delivers one event per call, so callers repeat it until it returns false. An end signal comes
// before a lost window, and both come before SDL's queue, which is left as it is for the next
// call.
bool PollEvent(InputEvent* event) {
  if (detail::TakeEndSignal()) {
    *event = InputEvent{};
    event->kind = EventKind::Quit;
    return true;
  }
  if (detail::TakeWindowLost()) {
    *event = InputEvent{};
    event->kind = EventKind::WindowLost;
    return true;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Runs before translation, so the observer also sees the events that TranslateEvent turns
    // down. Those are skipped, and the loop goes on until one translates or the queue is empty.
    ObserveInputEvent(e);
    if (TranslateEvent(&e, event)) return true;
  }
  return false;
}

// SDL_BUTTON turns a button number into its bit, and SDL numbers the middle button before the
// right one, so the bits are mapped one by one. The state is that of the last events SDL
// processed, so it goes stale if PollEvent is not called.
uint32_t MouseButtonsHeld() {
  const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  uint32_t out = 0;
  if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) out |= kButtonLeft;
  if (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) out |= kButtonRight;
  if (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) out |= kButtonMiddle;
  if (buttons & SDL_BUTTON(SDL_BUTTON_X1)) out |= kButtonX1;
  if (buttons & SDL_BUTTON(SDL_BUTTON_X2)) out |= kButtonX2;
  return out;
}

uint32_t ModifiersHeld() { return Modifiers(static_cast<uint16_t>(SDL_GetModState())); }

// Reads the window's full-screen mode first and changes just the rate, so size and pixel format
// are kept. SDL uses this mode for a full-screen window, so a windowed one looks the same. A null
// window gives false.
bool SetFullScreenRefreshRate(void* window, uint32_t hertz) {
  SDL_Window* w = static_cast<SDL_Window*>(window);
  SDL_DisplayMode mode;
  if (!w || SDL_GetWindowDisplayMode(w, &mode) != 0) return false;
  mode.refresh_rate = static_cast<int>(hertz);
  return SDL_SetWindowDisplayMode(w, &mode) == 0;
}

// Gives the current rate of the display the window is on, not the one asked for in
// SetFullScreenRefreshRate. 0 stands for a null window, a failed query or a rate SDL does not
// know, so callers must check before dividing by it.
uint32_t WindowRefreshRate(void* window) {
  SDL_Window* w = static_cast<SDL_Window*>(window);
  if (!w) return 0;
  const int display = SDL_GetWindowDisplayIndex(w);
  SDL_DisplayMode mode;
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate > 0 ? static_cast<uint32_t>(mode.refresh_rate) : 0;
}

}  // namespace pl::gfx
