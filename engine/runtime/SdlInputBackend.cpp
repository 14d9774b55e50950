/*
 * Adapts the pl::gfx input calls to the engine's IInputBackend interface. The one piece of state
 * is m_bStarted, which Start and Stop keep and which decides whether the keyboard and mouse open.
 * The other calls go straight to pl::gfx, and the read methods hand data back in the engine's own
 * records.
 */
#include "engine/runtime/SdlInputBackend.h"

#include <cstring>
#include <vector>

#include "orv/Memory.h"
#include "pl/gfx/input.h"

namespace ORV {

// ReadKeyboard passes the caller's kKeyboardKeyCount array straight to ReadInputKeys, so both
// sides must agree on its length.
static_assert(pl::gfx::kInputKeyCount == static_cast<int>(kKeyboardKeyCount), "one key table");
constexpr bool SameBit(unsigned a, unsigned b) { return a == b; }
// GetControllerState hands the button mask over untranslated, so the bits must match on both
// sides; these five stand as samples.
static_assert(SameBit(pl::gfx::kInputPadA, kPadA) && SameBit(pl::gfx::kInputPadRightShoulder, kPadRightShoulder) &&
                  SameBit(pl::gfx::kInputPadUp, kPadDPadUp) && SameBit(pl::gfx::kInputPadY, kPadY) &&
                  SameBit(pl::gfx::kInputPadLeftThumb, kPadLeftThumb),
              "pad button bits");
static_assert(pl::gfx::kInputHatCentred == kHatCentred, "centred hat");

// A repeated call after success does not start the input layer again, while a failed one leaves
// the flag false, so the next call retries.
bool CSdlInputBackend::Start() {
  if (!m_bStarted) m_bStarted = pl::gfx::StartInput();
  return m_bStarted;
}

// StopInput runs only to match a successful start, so a second Stop does nothing.
void CSdlInputBackend::Stop() {
  if (m_bStarted) pl::gfx::StopInput();
  m_bStarted = false;
}

void CSdlInputBackend::Snapshot() { pl::gfx::SnapshotInput(); }

// The keyboard and the mouse come with the window events: they are there
// whenever the input layer runs.
bool CSdlInputBackend::OpenKeyboard() { return m_bStarted; }
bool CSdlInputBackend::OpenMouse() { return m_bStarted; }

bool CSdlInputBackend::ReadKeyboard(uint8_t keys[kKeyboardKeyCount]) { return pl::gfx::ReadInputKeys(keys); }

// When the platform read fails, *out is left as the caller had it.
bool CSdlInputBackend::ReadMouse(SMouseRead* out) {
  pl::gfx::InputMouse m;
  if (!pl::gfx::ReadInputMouse(&m)) return false;
  out->x = m.x;
  out->y = m.y;
  out->z = m.z;
  std::memcpy(out->buttons, m.buttons, sizeof out->buttons);
  return true;
}

bool CSdlInputBackend::ReadCursor(int32_t* x, int32_t* y) { return pl::gfx::ReadInputCursor(x, y); }

bool CSdlInputBackend::GetControllerCapabilities(int user, bool* wheel) { return pl::gfx::InputPadIsWheel(user, wheel); }

bool CSdlInputBackend::GetControllerState(int user, SControllerRead* out) {
  pl::gfx::InputPadState p;
  if (!pl::gfx::ReadInputPad(user, &p)) return false;
  out->buttons = p.buttons;
  out->leftTrigger = p.leftTrigger;
  out->rightTrigger = p.rightTrigger;
  out->thumbLX = p.leftX;
  out->thumbLY = p.leftY;
  out->thumbRX = p.rightX;
  out->thumbRY = p.rightY;
  return true;
}

bool CSdlInputBackend::SetControllerVibration(int user, uint16_t left, uint16_t right) {
  pl::gfx::SetInputPadRumble(user, left, right);
  return true;
}

// Appends to the caller's array without clearing it, so entries already there stay in front.
void CSdlInputBackend::EnumerateJoysticks(CGrowableArray<SJoystickInfo>& out) {
  std::vector<pl::gfx::InputJoystickInfo> list;
  pl::gfx::ListInputJoysticks(&list);
  for (const pl::gfx::InputJoystickInfo& info : list) out.push_back(SJoystickInfo{info.id, info.wheel});
}

bool CSdlInputBackend::OpenJoystick(uint32_t id, int deadZone) { return pl::gfx::OpenInputJoystick(id, deadZone); }
bool CSdlInputBackend::AcquireJoystick(uint32_t id) { return pl::gfx::InputJoystickAttached(id); }

bool CSdlInputBackend::ReadJoystick(uint32_t id, SJoystickRead* out) {
  pl::gfx::InputJoystickState j;
  if (!pl::gfx::ReadInputJoystick(id, &j)) return false;
  // The state is copied byte for byte. This checks only the size, so a field reordered in one
  // record must be reordered in the other too.
  static_assert(sizeof j == sizeof *out, "same joystick record");
  std::memcpy(out, &j, sizeof j);
  return true;
}

// Builds no effect object: it answers whether the joystick has force feedback, and
// SetJoystickEffect then sends the force directly.
bool CSdlInputBackend::CreateJoystickEffect(uint32_t id) { return pl::gfx::InputJoystickHasForce(id); }

bool CSdlInputBackend::SetJoystickEffect(uint32_t id, int32_t x, int32_t y, int32_t magnitude) {
  pl::gfx::SetInputJoystickForce(id, x, y, magnitude);
  return true;
}

void CSdlInputBackend::CloseJoystick(uint32_t id) { pl::gfx::CloseInputJoystick(id); }

IInputBackend* CreatePlatformInputBackend() { return GMemNew<CSdlInputBackend>(gmem, __FILE__, __LINE__, __func__); }

// Takes back what CreatePlatformInputBackend allocated from gmem, so a backend from elsewhere must
// not be passed here.
void DestroyPlatformInputBackend(IInputBackend* backend) { GMemDelete(gmem, backend); }

}  // namespace ORV
