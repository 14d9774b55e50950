/*
 * Keeps a copy of keyboard, mouse and pad state that is refreshed once per update, and translates
 * numeric button codes into values from that copy. Initialize must succeed before devices can be
 * opened, EnumerateAndCreateDevices then opens them, and FillInput reads them through the backend.
 * GetButtonState looks only at the copies, so queries between two FillInput calls see the same
 * state. Pads of both kinds share one list, and isJoystick decides how a record is polled,
 * decoded, driven and closed.
 */
#include "engine/runtime/DX9InputManager.h"

#include <cmath>
#include <cstring>

namespace ORV {

namespace {

// The controller zones are in raw thumb units and are applied here by NormaliseThumb; the joystick
// zones are handed to the backend when the joystick is opened.
constexpr uint16_t kWheelDeadZone = 300;
constexpr uint16_t kLeftDeadZone = 7849, kRightDeadZone = 8689;
constexpr int kJoystickDeadZone = 2000, kWheelJoystickDeadZone = 100;
constexpr uint8_t kTriggerThreshold = 30;

// Only the top bit counts: 0x80 gives 127, 0x01 gives 0.
int Held(uint8_t byte) { return (byte & 0x80) ? 127 : 0; }
// The negative half of an axis as a positive number, truncated: -0.5 gives 63, and 0.5 gives 0.
int Magnitude(float v) { return v < 0.0f ? static_cast<int>(-v * 127.0f) : 0; }
int Positive(float v) { return v > 0.0f ? static_cast<int>(v * 127.0f) : 0; }

// A motor speed in 0..1 (anything else is held to that range: the
// conversion of a float beyond the integer's range has no defined result).
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Zero is a real hat angle, which code 6 reads as held, so the hats must be set to centred after
// the clearing.
void ClearJoystick(SJoystickRead& j) {
  std::memset(&j, 0, sizeof j);
  for (uint32_t& hat : j.hats) hat = kHatCentred;
}

int JoystickButtonState(const SJoystickRead& j, int code) {
  if (code >= 0 && code <= 5) return j.axes[code];
  if (code >= 6 && code <= 9) {
    const uint32_t h = j.hats[0];
    // A centred hat or an angle outside the circle holds no direction.
    if (h == kHatCentred || h >= 36000) return 0;
    bool on = false;
    switch (code) {
      // Angles run from 0 to 35999, and the ranges overlap so that a diagonal holds two
      // directions: 4500 answers codes 6 and 9. An exact quarter holds just one: 9000 answers code
      // 9 alone, because code 6 ends below it and code 7 starts at 9001.
      case 6: on = h < 9000 || (h >= 27001 && h <= 35999); break;
      case 7: on = h >= 9001 && h <= 26999; break;
      case 8: on = h >= 18001 && h <= 35999; break;
      case 9: on = h >= 1 && h <= 17999; break;
    }
    return on ? 127 : 0;
  }
  if (code >= 10 && code <= 25) return Held(j.buttons[code - 10]);
  // Two codes per axis, the even one for the negative half and the odd one for the positive, both
  // as magnitudes. With axes[1] at -80, code 44 gives 80 and code 45 gives 0.
  if (code >= 42 && code <= 53) {
    const int a = j.axes[(code - 42) / 2];
    return (code % 2 == 0) ? (a < 0 ? -a : 0) : (a > 0 ? a : 0);
  }
  // The sliders follow the same split, but the codes are grouped by half: 58 and 59 negative, 60
  // and 61 positive, 62 and 63 the signed value.
  if (code == 58 || code == 59) return j.sliders[code - 58] < 0 ? -j.sliders[code - 58] : 0;
  if (code == 60 || code == 61) return j.sliders[code - 60] > 0 ? j.sliders[code - 60] : 0;
  if (code == 62 || code == 63) return j.sliders[code - 62];
  return 0;
}

int ControllerButtonState(const SJoyState& p, int code) {
  // Indexed by code - 6, so the order must follow the codes 6 to 15: code 12 picks entry 6, kPadA.
  static const uint16_t kBits[] = {kPadDPadUp, kPadDPadDown, kPadDPadLeft, kPadDPadRight, kPadStart, kPadBack,
                                   kPadA,      kPadB,        kPadX,        kPadY};
  switch (code) {
    case 0: return static_cast<int>(p.thumbLX * 127.0f);
    case 1: return static_cast<int>(p.thumbLY * 127.0f);
    case 3: return static_cast<int>(p.thumbRX * 127.0f);
    case 4: return static_cast<int>(p.thumbRY * 127.0f);
    // Scales 0..255 to 0..127 in integers, so 128 gives 63. The trigger threshold plays no part
    // here; it only governs the held and pressed flags.
    case 16: return p.state.leftTrigger * 127 / 255;
    case 17: return p.state.rightTrigger * 127 / 255;
    case 18: return (p.heldButtons & kPadLeftShoulder) ? 127 : 0;
    case 19: return (p.heldButtons & kPadRightShoulder) ? 127 : 0;
    case 20: return (p.heldButtons & kPadLeftThumb) ? 127 : 0;
    case 21: return (p.heldButtons & kPadRightThumb) ? 127 : 0;
    case 42: return Magnitude(p.thumbLX);
    case 43: return Positive(p.thumbLX);
    case 44: return Magnitude(p.thumbLY);
    case 45: return Positive(p.thumbLY);
    case 48: return Magnitude(p.thumbRX);
    case 49: return Positive(p.thumbRX);
    case 50: return Magnitude(p.thumbRY);
    case 51: return Positive(p.thumbRY);
    default:
      if (code >= 6 && code <= 15) return (p.heldButtons & kBits[code - 6]) ? 127 : 0;
      return 0;
  }
}

}  // namespace

CDX9InputManager::CDX9InputManager(IInputBackend* backend)
    : m_pBackend(backend), m_bStarted(false), m_bKeyboard(false), m_bMouse(false), m_cursorX(-1), m_cursorY(-1) {
  std::memset(m_keys, 0, sizeof m_keys);
  std::memset(&m_mouse, 0, sizeof m_mouse);
}

// The backend must still exist at this point, because Terminate may close devices through it.
CDX9InputManager::~CDX9InputManager() { Terminate(); }

// A repeated call does not start the backend twice. With a null backend m_bStarted stays false, so
// no device is ever opened and the unchecked uses of m_pBackend are not reached.
bool CDX9InputManager::Initialize() {
  if (!m_bStarted && m_pBackend) m_bStarted = m_pBackend->Start();
  return m_bStarted;
}

void CDX9InputManager::Terminate() {
  // Devices are closed before the backend stops. The flags and the list are reset on the way, so a
  // second call, such as the destructor's, does nothing more.
  ClearPads();
  ReleaseKeyboard();
  ReleaseMouse();
  if (m_bStarted) m_pBackend->Stop();
  m_bStarted = false;
}

void CDX9InputManager::ReleaseKeyboard() {
  if (m_bKeyboard) m_pBackend->CloseKeyboard();
  m_bKeyboard = false;
  // Keys held at the release would otherwise keep reading as held until the next FillInput.
  std::memset(m_keys, 0, sizeof m_keys);
}

void CDX9InputManager::ReleaseMouse() {
  if (m_bMouse) m_pBackend->CloseMouse();
  m_bMouse = false;
  std::memset(&m_mouse, 0, sizeof m_mouse);
}

void CDX9InputManager::ClearPads() {
  for (SJoyState& pad : m_pads) {
    if (!pad.isJoystick) continue;
    // The effect is stopped while the joystick is still open.
    if (pad.hasEffect) m_pBackend->SetJoystickEffect(pad.joystickId, 0, 0, 0);
    m_pBackend->CloseJoystick(pad.joystickId);
  }
  m_pads.clear();
}

unsigned CDX9InputManager::EnumerateAndCreateDevices(eEngineInputDevice kind) {
  if (!m_bStarted) return 0;
  switch (kind) {
    case eEngineInputDevice_Keyboard:
      if (!m_bKeyboard) m_bKeyboard = m_pBackend->OpenKeyboard();
      return m_bKeyboard ? 1 : 0;
    case eEngineInputDevice_Mouse:
      // Never exclusive: the pointer stays the desktop's.
      if (!m_bMouse) m_bMouse = m_pBackend->OpenMouse();
      return m_bMouse ? 1 : 0;
    case eEngineInputDevice_Pads: {
      // Rebuilding the list ends the life of pointers handed out by GetPad, and pad indexes may
      // change.
      ClearPads();
      for (int user = 0; user < 4; ++user) {
        bool wheel = false;
        SJoyState pad;
        // Empty slots get no record, so a pad's index can differ from its user number: if only
        // user 2 answers, it is index 0.
        if (!m_pBackend->GetControllerCapabilities(user, &wheel) || !m_pBackend->GetControllerState(user, &pad.state))
          continue;
        pad.connected = true;
        pad.user = user;
        pad.isWheel = wheel;
        pad.leftDeadZone = wheel ? kWheelDeadZone : kLeftDeadZone;
        pad.rightDeadZone = wheel ? kWheelDeadZone : kRightDeadZone;
        // Held buttons start from what is held now, so nothing reads as
        // pressed on the first poll.
        pad.heldButtons = pad.state.buttons;
        pad.leftTriggerHeld = pad.state.leftTrigger > kTriggerThreshold;
        pad.rightTriggerHeld = pad.state.rightTrigger > kTriggerThreshold;
        m_pads.push_back(pad);
      }
      CGrowableArray<SJoystickInfo> joysticks;
      m_pBackend->EnumerateJoysticks(joysticks);
      for (const SJoystickInfo& info : joysticks) {
        if (!m_pBackend->OpenJoystick(info.id, info.wheel ? kWheelJoystickDeadZone : kJoystickDeadZone)) continue;
        SJoyState pad;
        pad.isJoystick = true;
        pad.joystickId = info.id;
        pad.hasEffect = m_pBackend->CreateJoystickEffect(info.id);
        pad.connected = true;
        pad.isWheel = info.wheel;
        ClearJoystick(pad.joystick);
        // A joystick that could not be listed is closed at once, since ClearPads would never find
        // it.
        if (!m_pads.push_back(pad)) m_pBackend->CloseJoystick(info.id);
      }
      return m_pads.size();
    }
    default:
      return 0;
  }
}

void CDX9InputManager::Snapshot() {
  if (m_bStarted) m_pBackend->Snapshot();
}

void CDX9InputManager::FillInput() {
  std::memset(m_keys, 0, sizeof m_keys);
  // Cleared again on failure, so that nothing a failed read may have written is taken for keys.
  if (m_bKeyboard && !m_pBackend->ReadKeyboard(m_keys)) std::memset(m_keys, 0, sizeof m_keys);
  std::memset(&m_mouse, 0, sizeof m_mouse);
  m_cursorX = m_cursorY = -1;
  if (m_bMouse) {
    if (!m_pBackend->ReadMouse(&m_mouse))
      std::memset(&m_mouse, 0, sizeof m_mouse);
    else if (!m_pBackend->ReadCursor(&m_cursorX, &m_cursorY))
      m_cursorX = m_cursorY = -1;
  }
  for (SJoyState& pad : m_pads) {
    if (pad.isJoystick)
      PollJoystick(pad);
    else
      PollController(pad);
  }
}

// Rescales what lies beyond the dead zone to the full range, so the value grows from 0 at the edge
// instead of jumping. With zone 7849, 20308 gives 12459 / 24918 = 0.5. The zone must stay below
// 32767.
float CDX9InputManager::NormaliseThumb(int16_t value, uint16_t deadZone) {
  const int v = value, z = deadZone;
  if (v > z) return static_cast<float>(v - z) / static_cast<float>(32767 - z);
  // The added 1 makes up for the extra negative step of 16 bits: -32768 gives exactly -1.
  if (v < -z) return static_cast<float>(v + z + 1) / static_cast<float>(32767 - z);
  return 0.0f;
}

void CDX9InputManager::PollController(SJoyState& pad) {
  const bool was = pad.connected;
  SControllerRead state;
  pad.connected = m_pBackend->GetControllerState(pad.user, &state);
  pad.justDisconnected = was && !pad.connected;
  pad.justConnected = !was && pad.connected;
  // Another kind of pad may have been plugged into the slot, so its dead zones are chosen again;
  // if the query fails, the old ones stay.
  if (pad.justConnected) {
    bool wheel = false;
    if (m_pBackend->GetControllerCapabilities(pad.user, &wheel)) {
      pad.isWheel = wheel;
      pad.leftDeadZone = wheel ? kWheelDeadZone : kLeftDeadZone;
      pad.rightDeadZone = wheel ? kWheelDeadZone : kRightDeadZone;
    }
  }
  if (!pad.connected) {
    // Nothing of an unplugged pad reads as held.
    std::memset(&pad.state, 0, sizeof pad.state);
    pad.thumbLX = pad.thumbLY = pad.thumbRX = pad.thumbRY = 0.0f;
    pad.heldButtons = pad.pressedButtons = 0;
    pad.leftTriggerHeld = pad.rightTriggerHeld = pad.leftTriggerPressed = pad.rightTriggerPressed = false;
    return;
  }
  pad.state = state;
  pad.thumbLX = NormaliseThumb(state.thumbLX, pad.leftDeadZone);
  pad.thumbLY = NormaliseThumb(state.thumbLY, pad.leftDeadZone);
  pad.thumbRX = NormaliseThumb(state.thumbRX, pad.rightDeadZone);
  pad.thumbRY = NormaliseThumb(state.thumbRY, pad.rightDeadZone);
  // Must come before heldButtons is overwritten: held 0x1 and now 0x3 gives pressed 0x2, and the
  // next poll gives none.
  pad.pressedButtons = state.buttons & ~pad.heldButtons;
  pad.heldButtons = state.buttons;
  const bool left = state.leftTrigger > kTriggerThreshold, right = state.rightTrigger > kTriggerThreshold;
  pad.leftTriggerPressed = left && !pad.leftTriggerHeld;
  pad.rightTriggerPressed = right && !pad.rightTriggerHeld;
  pad.leftTriggerHeld = left;
  pad.rightTriggerHeld = right;
}

void CDX9InputManager::PollJoystick(SJoyState& pad) {
  // A lost joystick is tried again on each poll, which is how it comes back.
  if (!pad.connected) pad.connected = m_pBackend->AcquireJoystick(pad.joystickId);
  if (pad.connected && !m_pBackend->ReadJoystick(pad.joystickId, &pad.joystick)) {
    // A failed read gets one new acquire and read within the same poll before the joystick counts
    // as disconnected.
    pad.connected = m_pBackend->AcquireJoystick(pad.joystickId) && m_pBackend->ReadJoystick(pad.joystickId, &pad.joystick);
  }
  if (!pad.connected) ClearJoystick(pad.joystick);
}

const SJoyState* CDX9InputManager::GetPad(int index) const {
  return index >= 0 && static_cast<unsigned>(index) < m_pads.size() ? &m_pads[static_cast<unsigned>(index)] : nullptr;
}

bool CDX9InputManager::IsPadConnected(int index) const {
  const SJoyState* pad = GetPad(index);
  return pad && pad->connected;
}

int CDX9InputManager::GetButtonState(const SInputDataFormat* button, int padIndex) const {
  if (!button) return 0;
  const int code = button->code;
  switch (button->kind) {
    case eInputData_Keyboard:
      return code >= 0 && code < static_cast<int>(kKeyboardKeyCount) ? Held(m_keys[code]) : 0;
    case eInputData_Mouse:
      // Codes 0 to 2 step through the fields from x onwards, so their order in SMouseRead matters.
      if (code >= 0 && code <= 2) return (&m_mouse.x)[code];
      if (code >= 3 && code <= 10) return Held(m_mouse.buttons[code - 3]);
      if (code >= 11 && code <= 16) {
        // Halves of the movement, odd codes negative and even codes positive. Unlike the pads'
        // halves they keep their sign: a movement of -5 in x gives -5 for code 11 and 0 for code
        // 12.
        const int v = (&m_mouse.x)[(code - 11) / 2];
        return (code % 2 == 1) ? (v <= 0 ? v : 0) : (v >= 0 ? v : 0);
      }
      if (code == 17) return m_cursorX;
      if (code == 18) return m_cursorY;
      return 0;
    case eInputData_Pad: {
      const SJoyState* pad = GetPad(padIndex);
      if (!pad || !pad->connected) return 0;
      return pad->isJoystick ? JoystickButtonState(pad->joystick, code) : ControllerButtonState(*pad, code);
    }
    default:
      return 0;
  }
}

bool CDX9InputManager::InnerSetMotors(int index, unsigned count, const float* speeds) {
  if (index < 0 || static_cast<unsigned>(index) >= m_pads.size()) return false;
  SJoyState& pad = m_pads[static_cast<unsigned>(index)];
  if (!pad.isJoystick) {
    // An unplugged pad still exists, so the call succeeds without sending anything.
    if (!pad.connected) return true;
    // A speed that was not passed counts as 0 and stops that motor; 0.5 gives 32767.
    pad.vibrationLeft = count > 0 && speeds ? static_cast<uint16_t>(Clamp01(speeds[0]) * 65535.0f) : 0;
    pad.vibrationRight = count > 1 && speeds ? static_cast<uint16_t>(Clamp01(speeds[1]) * 65535.0f) : 0;
    m_pBackend->SetControllerVibration(pad.user, pad.vibrationLeft, pad.vibrationRight);
    return true;
  }
  // Here a null or empty list leaves the running effect as it is, where a controller would stop.
  if (pad.connected && pad.hasEffect && speeds && count > 0) {
    if (count == 1) {
      m_pBackend->SetJoystickEffect(pad.joystickId, 0, 0, static_cast<int32_t>(Clamp01(speeds[0]) * 9999.0f));
    } else {
      // Two speeds act as a direction, with the length of the vector as the strength.
      const float x = Clamp01(speeds[0]) * 9999.0f, y = Clamp01(speeds[1]) * 9999.0f;
      m_pBackend->SetJoystickEffect(pad.joystickId, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                    static_cast<int32_t>(std::sqrt(x * x + y * y)));
    }
  }
  return true;
}

void CDX9InputManager::StopMotors(int index) {
  if (index < 0 || static_cast<unsigned>(index) >= m_pads.size()) return;
  SJoyState& pad = m_pads[static_cast<unsigned>(index)];
  // Joysticks are left alone; their effect is brought to zero by InnerSetMotors with a speed of 0,
  // or by ClearPads.
  if (pad.isJoystick) return;
  pad.vibrationLeft = pad.vibrationRight = 0;
  m_pBackend->SetControllerVibration(pad.user, 0, 0);
}

}  // namespace ORV
