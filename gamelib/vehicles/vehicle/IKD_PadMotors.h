// IKD_PadMotors: the pads' rumble motors as the race's vehicles drive them:
// a pad (0-15), one speed (0..1) per motor channel (1 low, 2 high
// frequency) and how long the values hold, in milliseconds. The race hands
// the engine's input manager through it; tests record what arrives.
#pragma once

#include <cstdint>

class IKD_PadMotors {
 public:
  virtual ~IKD_PadMotors() = default;
  virtual void SetMotors(int pad, int count, const float* values, uint32_t milliseconds) = 0;
};
