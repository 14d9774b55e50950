// SJoyState: one pad of the input device layer. A common-layout pad is
// read by its user index (0 to 3); another controller (joystick, wheel)
// through its backend id, with an optional constant force for its motors.
#pragma once

#include <cstdint>

#include "engine/runtime/InputBackend.h"

namespace ORV {

struct SJoyState {
  bool connected = false;
  bool isJoystick = false;    // read as a joystick, not as a common-layout pad
  uint32_t joystickId = 0;    // the backend's id, when isJoystick
  bool hasEffect = false;     // the joystick's constant force exists
  SJoystickRead joystick{};   // cleared when it could not be read
  int32_t user = 0;           // common-layout pad: 0..3
  SControllerRead state{};
  uint16_t vibrationLeft = 0, vibrationRight = 0;
  float thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;  // -1..1
  uint16_t heldButtons = 0;
  bool leftTriggerHeld = false, rightTriggerHeld = false;
  uint16_t pressedButtons = 0;  // since the last poll
  bool leftTriggerPressed = false, rightTriggerPressed = false;
  bool justConnected = false, justDisconnected = false;
  bool isWheel = false;
  uint16_t leftDeadZone = 7849, rightDeadZone = 8689;
};

}  // namespace ORV
