// Input devices on SDL2 (pl/gfx/input.h).
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "input_events.h"
#include "input_keys.h"
#include "pl/gfx/input.h"

namespace pl::gfx {

namespace {

struct Controller {
  SDL_GameController* handle = nullptr;
  SDL_JoystickID instance = -1;
};

struct Joystick {
  SDL_Joystick* handle = nullptr;  // null while unplugged
  SDL_JoystickGUID guid{};
  SDL_Haptic* haptic = nullptr;
  int effect = -1;
  int deadZone = 2000;
  bool wheel = false;
  bool opened = false;  // by the engine
  InputJoystickState state{};
  // Queued force.
  bool forceDirty = false;
  int32_t forceX = 0, forceY = 0, forceMagnitude = 0;
};

struct Rumble {
  bool dirty = false;
  uint16_t left = 0, right = 0;
};

struct InputState {
  std::mutex mutex;
  int starts = 0;
  bool controllers = false;  // the controller subsystem is up
  bool haptics = false;
  // Kept from the events (main thread).
  uint8_t keys[kInputKeyCount]{};
  uint8_t buttons[8]{};
  // Presses of keys and buttons the reader has not been shown yet: a tap
  // whose press and release both fall between two reads still reads
  // pressed once, and two taps read as two presses (PublishControl).
  uint8_t keyTaps[kInputKeyCount]{};
  uint8_t buttonTaps[8]{};
  // The keys of those presses in the order they came: a snapshot shows one
  // at a time (the first), so presses of several keys between two frames
  // (Down, Down, Return on a menu at a low frame rate) reach the reader in
  // their order, never all at once.
  // A press that has waited behind others for longer than the lifetime
  // (both its time and its frames, counted from the first snapshot that saw
  // it) is dropped: when the frame rate falls far behind a burst of presses,
  // the game does not go on acting on them seconds after the player stopped.
  struct WaitingTap {
    uint16_t code;
    bool seen;        // a snapshot has seen it
    uint32_t frames;  // snapshots since the first that saw it
    uint64_t seenMs;  // when that snapshot was taken
  };
  static constexpr int kTapOrder = 64;
  WaitingTap tapOrder[kTapOrder]{};
  int tapOrderCount = 0;
  uint32_t tapLifetimeMs = kDefaultTapLifetimeMs;
  uint32_t tapLifetimeFrames = kDefaultTapLifetimeFrames;
  int32_t moveX = 0, moveY = 0, moveZ = 0;
  // Published by SnapshotInput; a read takes the taps the snapshot showed
  // (a press that comes after the snapshot waits for the next).
  uint8_t publishedKeys[kInputKeyCount]{};
  bool publishedKeyTaps[kInputKeyCount]{};
  bool publishedButtonTaps[8]{};
  InputMouse publishedMouse{};
  // What the reader last read of each key and button.
  uint8_t keysRead[kInputKeyCount]{};
  uint8_t buttonsRead[8]{};
  int32_t cursorX = -1, cursorY = -1;
  bool cursorRead = false;
  Controller pads[kInputPadUsers];
  bool padPresent[kInputPadUsers]{};
  bool padWheel[kInputPadUsers]{};
  InputPadState padState[kInputPadUsers]{};
  Rumble rumble[kInputPadUsers];
  std::map<uint32_t, Joystick> joysticks;  // by id
  uint32_t nextJoystickId = 1;
};

InputState& S() {
  static InputState* state = new InputState;  // lives to the process's end: read from any thread
  return *state;
}

int MouseButtonIndex(uint8_t sdl) {
  switch (sdl) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return sdl >= 6 && sdl <= 8 ? sdl - 1 : -1;
  }
}

// SDL's y grows downwards; the pad's upwards. -32768 has no positive twin.
int16_t Upwards(int16_t v) { return v == -32768 ? int16_t{32767} : static_cast<int16_t>(-v); }

uint8_t Trigger(int16_t v) { return v <= 0 ? 0 : static_cast<uint8_t>(static_cast<int>(v) * 255 / 32767); }

int32_t ScaleAxis(int16_t v, int deadZone) {
  const int magnitude = v < 0 ? -static_cast<int>(v) : v;
  const int zone = deadZone * 32768 / 10000;
  if (magnitude <= zone) return 0;
  const int scaled = (magnitude - zone) * 127 / (32768 - zone);
  return v < 0 ? -scaled : scaled;
}

uint32_t HatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kInputHatCentred;
  }
}

void ClearJoystickState(InputJoystickState& j) {
  std::memset(&j, 0, sizeof j);
  for (uint32_t& hat : j.hats) hat = kInputHatCentred;
}

bool IsControllerInstance(const InputState& s, SDL_JoystickID instance) {
  for (const Controller& c : s.pads)
    if (c.handle && c.instance == instance) return true;
  return false;
}

bool IsJoystickInstance(const InputState& s, SDL_JoystickID instance) {
  for (const auto& [id, j] : s.joysticks)
    if (j.handle && SDL_JoystickInstanceID(j.handle) == instance) return true;
  return false;
}

void CloseHaptic(Joystick& j) {
  if (j.haptic) SDL_HapticClose(j.haptic);
  j.haptic = nullptr;
  j.effect = -1;
}

void OpenHaptic(InputState& s, Joystick& j) {
  if (!s.haptics || !j.handle || SDL_JoystickIsHaptic(j.handle) != SDL_TRUE) return;
  j.haptic = SDL_HapticOpenFromJoystick(j.handle);
  if (!j.haptic) return;
  if (!(SDL_HapticQuery(j.haptic) & SDL_HAPTIC_CONSTANT)) {
    CloseHaptic(j);
    return;
  }
  SDL_HapticEffect effect;
  std::memset(&effect, 0, sizeof effect);
  effect.type = SDL_HAPTIC_CONSTANT;
  effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
  effect.constant.length = SDL_HAPTIC_INFINITY;
  j.effect = SDL_HapticNewEffect(j.haptic, &effect);
  if (j.effect < 0) CloseHaptic(j);
}

void SendForce(Joystick& j) {
  if (!j.haptic || j.effect < 0) return;
  if (j.forceMagnitude <= 0) {
    SDL_HapticStopEffect(j.haptic, j.effect);
    return;
  }
  SDL_HapticEffect effect;
  std::memset(&effect, 0, sizeof effect);
  effect.type = SDL_HAPTIC_CONSTANT;
  effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
  effect.constant.direction.dir[0] = j.forceX;
  effect.constant.direction.dir[1] = j.forceY;
  effect.constant.length = SDL_HAPTIC_INFINITY;
  const int32_t magnitude = j.forceMagnitude > 10000 ? 10000 : j.forceMagnitude;
  effect.constant.level = static_cast<Sint16>(magnitude * 32767 / 10000);
  if (SDL_HapticUpdateEffect(j.haptic, j.effect, &effect) == 0) SDL_HapticRunEffect(j.haptic, j.effect, 1);
}

// Pads plugged in or out since the last frame.
void FollowControllers(InputState& s) {
  for (Controller& c : s.pads)
    if (c.handle && !SDL_GameControllerGetAttached(c.handle)) {
      SDL_GameControllerClose(c.handle);
      c = Controller{};
    }
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
    if (instance < 0 || IsControllerInstance(s, instance)) continue;
    int user = 0;
    while (user < kInputPadUsers && s.pads[user].handle) ++user;
    if (user == kInputPadUsers) break;
    if (SDL_GameController* handle = SDL_GameControllerOpen(i)) s.pads[user] = Controller{handle, instance};
  }
}

void FollowJoysticks(InputState& s) {
  for (auto& [id, j] : s.joysticks) {
    if (j.handle && !SDL_JoystickGetAttached(j.handle)) {
      CloseHaptic(j);
      SDL_JoystickClose(j.handle);
      j.handle = nullptr;
    }
    if (j.handle) continue;
    // The same controller back: the first attached one of its kind not in use.
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && !j.handle; ++i) {
      if (SDL_IsGameController(i)) continue;
      const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
      if (std::memcmp(&guid, &j.guid, sizeof guid) != 0) continue;
      if (IsJoystickInstance(s, SDL_JoystickGetDeviceInstanceID(i))) continue;
      j.handle = SDL_JoystickOpen(i);
      if (j.handle) OpenHaptic(s, j);
    }
  }
}

void ReadPads(InputState& s) {
  static const SDL_GameControllerButton kButtons[] = {
      SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
      SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK,
      SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
      SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_BUTTON_INVALID,
      SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
  for (int user = 0; user < kInputPadUsers; ++user) {
    SDL_GameController* c = s.pads[user].handle;
    s.padPresent[user] = c != nullptr;
    s.padState[user] = InputPadState{};
    if (!c) continue;
    InputPadState& p = s.padState[user];
    for (int bit = 0; bit < 16; ++bit)
      if (kButtons[bit] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, kButtons[bit]))
        p.buttons |= static_cast<uint16_t>(1u << bit);
    p.leftTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    p.rightTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    p.leftX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    p.leftY = Upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    p.rightX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    p.rightY = Upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    s.padWheel[user] = SDL_JoystickGetType(SDL_GameControllerGetJoystick(c)) == SDL_JOYSTICK_TYPE_WHEEL;
  }
  for (auto& [id, j] : s.joysticks) {
    ClearJoystickState(j.state);
    if (!j.handle) continue;
    const int axes = SDL_JoystickNumAxes(j.handle);
    for (int a = 0; a < axes && a < 8; ++a) {
      const int32_t v = ScaleAxis(SDL_JoystickGetAxis(j.handle, a), j.deadZone);
      if (a < 6)
        j.state.axes[a] = v;
      else
        j.state.sliders[a - 6] = v;
    }
    const int hats = SDL_JoystickNumHats(j.handle);
    for (int h = 0; h < hats && h < 4; ++h) j.state.hats[h] = HatAngle(SDL_JoystickGetHat(j.handle, h));
    const int buttons = SDL_JoystickNumButtons(j.handle);
    for (int b = 0; b < buttons && b < 128; ++b) j.state.buttons[b] = SDL_JoystickGetButton(j.handle, b) ? 0x80 : 0;
  }
}

void SendMotors(InputState& s) {
  for (int user = 0; user < kInputPadUsers; ++user) {
    Rumble& r = s.rumble[user];
    if (!r.dirty) continue;
    r.dirty = false;
    // The longest SDL plays; the game sends again on every change.
    if (s.pads[user].handle) SDL_GameControllerRumble(s.pads[user].handle, r.left, r.right, 0xFFFF);
  }
  for (auto& [id, j] : s.joysticks)
    if (j.forceDirty) {
      j.forceDirty = false;
      SendForce(j);
    }
}

// A press the reader has not been shown yet (saturating: a burst longer
// than this within one frame is not a person's).
void AddTap(uint8_t& taps) {
  if (taps < 15) ++taps;
}

void AddKeyTap(InputState& s, int code) {
  if (s.keyTaps[code] >= 15 || s.tapOrderCount >= InputState::kTapOrder) return;
  ++s.keyTaps[code];
  s.tapOrder[s.tapOrderCount++] = InputState::WaitingTap{static_cast<uint16_t>(code), false, 0, 0};
}

void DropFirstKeyTap(InputState& s) {
  --s.tapOrderCount;
  std::memmove(s.tapOrder, s.tapOrder + 1, sizeof s.tapOrder[0] * static_cast<size_t>(s.tapOrderCount));
}

// Ages the waiting presses by one snapshot and drops those at the front
// that outlived the lifetime.
void AgeKeyTaps(InputState& s) {
  const uint64_t now = SDL_GetTicks64();
  for (int i = 0; i < s.tapOrderCount; ++i) {
    InputState::WaitingTap& t = s.tapOrder[i];
    if (!t.seen) {
      t.seen = true;
      t.seenMs = now;
    } else {
      ++t.frames;
    }
  }
  while (s.tapOrderCount > 0) {
    const InputState::WaitingTap& t = s.tapOrder[0];
    if (t.frames <= s.tapLifetimeFrames || now - t.seenMs < s.tapLifetimeMs) break;
    if (s.keyTaps[t.code]) --s.keyTaps[t.code];
    DropFirstKeyTap(s);
  }
}

// The key whose press a snapshot may show: the first still waiting.
int FirstKeyTap(const InputState& s) { return s.tapOrderCount > 0 ? s.tapOrder[0].code : -1; }

// The state a snapshot shows of one key or button. A press not yet shown
// reads pressed; when the reader saw the control down in its last read,
// the snapshot first shows it up, so the next press is a new press to the
// reader: two taps between two frames read as two presses, one frame
// apart, and a release and press again while held is not lost.
uint8_t PublishControl(uint8_t held, uint8_t taps, uint8_t lastRead, bool* showsTap) {
  *showsTap = false;
  if (!taps) return held;
  if (lastRead) return 0;
  *showsTap = true;
  return 0x80;
}

// A read of what a snapshot showed: the tap it showed is taken.
void TakeControl(uint8_t shown, uint8_t& taps, uint8_t& lastRead, bool& showedTap) {
  if (showedTap && taps) --taps;
  showedTap = false;
  lastRead = shown;
}

}  // namespace

void ObserveInputEvent(const SDL_Event& e) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.starts) return;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int code = InputKeyCodeOfScancode(e.key.keysym.scancode);
      if (code >= 0) {
        s.keys[code] = e.type == SDL_KEYDOWN ? 0x80 : 0;
        // The window system's repeats of a held key are no new press.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) AddKeyTap(s, code);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int index = MouseButtonIndex(e.button.button);
      if (index >= 0) {
        s.buttons[index] = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
        if (e.type == SDL_MOUSEBUTTONDOWN) AddTap(s.buttonTaps[index]);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      s.moveX += e.motion.xrel;
      s.moveY += e.motion.yrel;
      break;
    case SDL_MOUSEWHEEL: {
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      s.moveZ += notches * 120;
      break;
    }
    case SDL_WINDOWEVENT:
      // Keys held while the window lost the focus are not held any more.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        std::memset(s.keys, 0, sizeof s.keys);
        std::memset(s.buttons, 0, sizeof s.buttons);
        std::memset(s.keyTaps, 0, sizeof s.keyTaps);
        std::memset(s.buttonTaps, 0, sizeof s.buttonTaps);
        s.tapOrderCount = 0;
      }
      break;
    default:
      break;
  }
}

bool StartInput(std::string* error) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.starts) {
    ++s.starts;
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  s.controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  s.haptics = s.controllers && SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  std::memset(s.keys, 0, sizeof s.keys);
  std::memset(s.buttons, 0, sizeof s.buttons);
  std::memset(s.keyTaps, 0, sizeof s.keyTaps);
  std::memset(s.buttonTaps, 0, sizeof s.buttonTaps);
  s.tapOrderCount = 0;
  s.tapLifetimeMs = kDefaultTapLifetimeMs;
  s.tapLifetimeFrames = kDefaultTapLifetimeFrames;
  s.moveX = s.moveY = s.moveZ = 0;
  std::memset(s.publishedKeys, 0, sizeof s.publishedKeys);
  std::memset(s.publishedKeyTaps, 0, sizeof s.publishedKeyTaps);
  std::memset(s.publishedButtonTaps, 0, sizeof s.publishedButtonTaps);
  s.publishedMouse = InputMouse{};
  std::memset(s.keysRead, 0, sizeof s.keysRead);
  std::memset(s.buttonsRead, 0, sizeof s.buttonsRead);
  s.cursorX = s.cursorY = -1;
  s.cursorRead = false;
  s.starts = 1;
  return true;
}

void StopInput() {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.starts || --s.starts) return;
  for (auto& [id, j] : s.joysticks) {
    CloseHaptic(j);
    if (j.handle) SDL_JoystickClose(j.handle);
  }
  s.joysticks.clear();
  for (int user = 0; user < kInputPadUsers; ++user) {
    if (s.pads[user].handle) {
      SDL_GameControllerRumble(s.pads[user].handle, 0, 0, 0);
      SDL_GameControllerClose(s.pads[user].handle);
    }
    s.pads[user] = Controller{};
    s.padPresent[user] = false;
    s.rumble[user] = Rumble{};
  }
  if (s.haptics) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  if (s.controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  s.haptics = s.controllers = false;
}

void SnapshotInput() {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.starts) return;
  if (s.controllers) {
    SDL_JoystickUpdate();
    FollowControllers(s);
    FollowJoysticks(s);
    ReadPads(s);
    SendMotors(s);
  }
  AgeKeyTaps(s);
  // A key with a press waiting behind another key's reads up until its turn.
  const int first = FirstKeyTap(s);
  for (int code = 0; code < kInputKeyCount; ++code) {
    const bool waits = s.keyTaps[code] && code != first;
    s.publishedKeys[code] =
        waits ? 0 : PublishControl(s.keys[code], s.keyTaps[code], s.keysRead[code], &s.publishedKeyTaps[code]);
    if (waits) s.publishedKeyTaps[code] = false;
  }
  for (int b = 0; b < 8; ++b)
    s.publishedMouse.buttons[b] = PublishControl(s.buttons[b], s.buttonTaps[b], s.buttonsRead[b], &s.publishedButtonTaps[b]);
  s.publishedMouse.x += s.moveX;
  s.publishedMouse.y += s.moveY;
  s.publishedMouse.z += s.moveZ;
  s.moveX = s.moveY = s.moveZ = 0;
  s.cursorRead = false;
  s.cursorX = s.cursorY = -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    s.cursorX = x;
    s.cursorY = y;
    s.cursorRead = true;
  }
}

bool ReadInputKeys(uint8_t keys[kInputKeyCount]) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.starts) return false;
  std::memcpy(keys, s.publishedKeys, kInputKeyCount);
  const int first = FirstKeyTap(s);
  const bool firstTaken = first >= 0 && s.publishedKeyTaps[first] && s.keyTaps[first];
  for (int code = 0; code < kInputKeyCount; ++code)
    TakeControl(s.publishedKeys[code], s.keyTaps[code], s.keysRead[code], s.publishedKeyTaps[code]);
  if (firstTaken) DropFirstKeyTap(s);
  return true;
}

bool ReadInputMouse(InputMouse* out) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.starts || !out) return false;
  *out = s.publishedMouse;
  s.publishedMouse.x = s.publishedMouse.y = s.publishedMouse.z = 0;
  for (int b = 0; b < 8; ++b)
    TakeControl(s.publishedMouse.buttons[b], s.buttonTaps[b], s.buttonsRead[b], s.publishedButtonTaps[b]);
  return true;
}

bool ReadInputCursor(int32_t* x, int32_t* y) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  *x = s.cursorX;
  *y = s.cursorY;
  return s.starts && s.cursorRead;
}

void SetInputCursorVisible(bool visible) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool ReadInputPad(int user, InputPadState* out) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.starts || user < 0 || user >= kInputPadUsers || !s.padPresent[user]) return false;
  *out = s.padState[user];
  return true;
}

bool InputPadIsWheel(int user, bool* wheel) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.starts || user < 0 || user >= kInputPadUsers || !s.padPresent[user]) return false;
  *wheel = s.padWheel[user];
  return true;
}

void SetInputPadRumble(int user, uint16_t left, uint16_t right) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.starts || user < 0 || user >= kInputPadUsers) return;
  s.rumble[user] = Rumble{true, left, right};
}

// Main thread (at registration): what is attached now.
void ListInputJoysticks(std::vector<InputJoystickInfo>* out) {
  out->clear();
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.starts || !s.controllers) return;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (SDL_IsGameController(i)) continue;
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
    uint32_t found = 0;
    for (const auto& [id, j] : s.joysticks)
      if (j.handle && SDL_JoystickInstanceID(j.handle) == instance) found = id;
    if (!found) {
      // Opened here so the id stays with this controller.
      SDL_Joystick* handle = SDL_JoystickOpen(i);
      if (!handle) continue;
      Joystick j;
      j.handle = handle;
      j.guid = SDL_JoystickGetGUID(handle);
      j.wheel = SDL_JoystickGetType(handle) == SDL_JOYSTICK_TYPE_WHEEL;
      found = s.nextJoystickId++;
      s.joysticks[found] = j;
    }
    out->push_back(InputJoystickInfo{found, s.joysticks[found].wheel});
  }
}

bool OpenInputJoystick(uint32_t id, int deadZone) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.joysticks.find(id);
  if (it == s.joysticks.end() || !it->second.handle) return false;
  Joystick& j = it->second;
  j.deadZone = deadZone < 0 ? 0 : (deadZone > 9999 ? 9999 : deadZone);
  if (!j.opened) OpenHaptic(s, j);
  j.opened = true;
  return true;
}

void CloseInputJoystick(uint32_t id) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.joysticks.find(id);
  if (it == s.joysticks.end()) return;
  CloseHaptic(it->second);
  if (it->second.handle) SDL_JoystickClose(it->second.handle);
  s.joysticks.erase(it);
}

bool InputJoystickAttached(uint32_t id) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.joysticks.find(id);
  return it != s.joysticks.end() && it->second.handle;
}

bool ReadInputJoystick(uint32_t id, InputJoystickState* out) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.joysticks.find(id);
  if (it == s.joysticks.end() || !it->second.handle) return false;
  *out = it->second.state;
  return true;
}

bool InputJoystickHasForce(uint32_t id) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.joysticks.find(id);
  return it != s.joysticks.end() && it->second.haptic && it->second.effect >= 0;
}

void SetInputJoystickForce(uint32_t id, int32_t x, int32_t y, int32_t magnitude) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.joysticks.find(id);
  if (it == s.joysticks.end()) return;
  Joystick& j = it->second;
  j.forceDirty = true;
  j.forceX = x;
  j.forceY = y;
  j.forceMagnitude = magnitude;
}

void SetInputTapLifetime(uint32_t ms, uint32_t frames) {
  InputState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.tapLifetimeMs = ms;
  s.tapLifetimeFrames = frames;
}

}  // namespace pl::gfx
