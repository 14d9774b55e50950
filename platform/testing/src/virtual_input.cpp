/*
 * Feeds made-up input into SDL for tests, in two ways. A VirtualDevice registers a pad or joystick
 * with SDL's virtual joystick API and holds an open handle; its setters write through that handle
 * and do nothing while it is detached. The Push functions queue keyboard, mouse, text and wheel
 * events directly, each built from a zeroed event, and answer false when SDL did not take it.
 * StartTestVideo brings up the event queue they need.
 */
#include "pl/testing/virtual_input.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "pl/gfx/input.h"

namespace pl::testing {

namespace {

// SDL hands back the userdata set in Attach, so the device must stay at its address while
// attached. Answering 0 tells SDL that the rumble worked.
int SDLCALL Rumble(void* user, Uint16 low, Uint16 high) {
  auto* device = static_cast<VirtualDevice*>(user);
  device->rumbleLow = low;
  device->rumbleHigh = high;
  ++device->rumbles;
  return 0;
}

// Compares names exactly, case included, and skips codes without a name. An unknown name becomes
// SDL_SCANCODE_UNKNOWN, which PushKey turns into false.
SDL_Scancode ScancodeOf(const char* name) {
  for (int code = 0; code < pl::gfx::kInputKeyCount; ++code) {
    const char* entry = pl::gfx::InputKeyName(code);
    if (entry && std::strcmp(entry, name) == 0) return static_cast<SDL_Scancode>(pl::gfx::InputKeySystemCode(code));
  }
  return SDL_SCANCODE_UNKNOWN;
}

// SDL_PushEvent answers 1 when queued, 0 when an event filter dropped it and a negative number on
// error, so a filtered event counts as not pushed.
bool Push(SDL_Event& e) { return SDL_PushEvent(&e) == 1; }

}  // namespace

VirtualDevice* VirtualDevice::AttachPad() {
  auto* device = new VirtualDevice;
  device->m_type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  device->m_axes = SDL_CONTROLLER_AXIS_MAX;
  device->m_buttons = SDL_CONTROLLER_BUTTON_MAX;
  if (!device->Attach()) {
    delete device;
    return nullptr;
  }
  return device;
}

VirtualDevice* VirtualDevice::AttachJoystick(int axes, int buttons, int hats, bool wheel) {
  auto* device = new VirtualDevice;
  device->m_type = wheel ? SDL_JOYSTICK_TYPE_WHEEL : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
  device->m_axes = axes;
  device->m_buttons = buttons;
  device->m_hats = hats;
  if (!device->Attach()) {
    delete device;
    return nullptr;
  }
  return device;
}

// Reads only the m_ fields, so they must be set first; Reattach relies on them being kept.
bool VirtualDevice::Attach() {
  SDL_VirtualJoystickDesc desc;
  std::memset(&desc, 0, sizeof desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = static_cast<Uint16>(m_type);
  desc.naxes = static_cast<Uint16>(m_axes);
  desc.nbuttons = static_cast<Uint16>(m_buttons);
  desc.nhats = static_cast<Uint16>(m_hats);
  desc.vendor_id = 0x1234;
  // Gives each device type its own product id: a pad (type 1) gets 0x5601, a wheel (type 2)
  // 0x5602.
  desc.product_id = static_cast<Uint16>(0x5600 + m_type);
  if (m_type == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  }
  desc.name = m_type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? "Test pad" : "Test stick";
  desc.userdata = this;
  desc.Rumble = &Rumble;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) return false;
  m_handle = SDL_JoystickOpen(index);
  if (!m_handle) return false;
  // A trigger at rest.
  if (m_type == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
    // The raw axis runs from -32768 to 32767, so the initial 0 would read as a half-pulled
    // trigger. SetAxis needs the handle, hence after the open.
    SetAxis(kAxisTriggerLeft, -32768);
    SetAxis(kAxisTriggerRight, -32768);
  }
  return true;
}

VirtualDevice::~VirtualDevice() { Detach(); }

void VirtualDevice::Detach() {
  if (!m_handle) return;
  SDL_Joystick* j = static_cast<SDL_Joystick*>(m_handle);
  // Taken while the handle is still open. Device indices shift as devices come and go, so the loop
  // below finds the current index by this id.
  const SDL_JoystickID instance = SDL_JoystickInstanceID(j);
  SDL_JoystickClose(j);
  m_handle = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
}

bool VirtualDevice::Reattach() { return m_handle || Attach(); }

void VirtualDevice::SetButton(int button, bool down) {
  if (m_handle) SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(m_handle), button, down ? 1 : 0);
}

void VirtualDevice::SetAxis(int axis, int16_t value) {
  if (m_handle) SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(m_handle), axis, value);
}

void VirtualDevice::SetHat(int hat, uint8_t position) {
  if (m_handle) SDL_JoystickSetVirtualHat(static_cast<SDL_Joystick*>(m_handle), hat, position);
}

bool StartTestVideo() {
  // Set before SDL starts video, which is when it reads the variable; a driver already chosen in
  // the environment wins.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

void StopTestVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

bool PushKey(const char* name, bool down) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = ScancodeOf(name);
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  // An unknown name stops here and queues nothing.
  return e.key.keysym.scancode != SDL_SCANCODE_UNKNOWN && Push(e);
}

bool PushMouseButton(int sdlButton, bool down) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = static_cast<Uint8>(sdlButton);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  return Push(e);
}

bool PushMouseMotion(int dx, int dy) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return Push(e);
}

bool PushMouseMoveTo(int x, int y) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return Push(e);
}

bool PushMouseButtonAt(int sdlButton, bool down, int x, int y, int clicks) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = static_cast<Uint8>(sdlButton);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<Uint8>(clicks);
  e.button.x = x;
  e.button.y = y;
  return Push(e);
}

bool PushText(const char* utf8) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  // Copies at most one byte less than the field holds; the zeroed event supplies the terminator.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return Push(e);
}

bool PushWheel(int notches) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return Push(e);
}

}  // namespace pl::testing
