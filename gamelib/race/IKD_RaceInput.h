// IKD_RaceInput: where the race reads its local riders' game actions: the
// action map of local player n ("GameActionMap"), the physical device bound
// to it, and each action's value on the 0-127 scale. CKD_EngineRaceInput
// reads the engine input manager; tests and the headless tools use fakes.
// Actions are the first 13 of the game's fixed list: accelerate, front
// brake, reverse, left, right, shift up, shift down, rear brake, rider up,
// rider down, gesture, look left, look right.
#pragma once

#include <cstdint>

class IKD_PadMotors;

class IKD_RaceInput {
 public:
  enum { kActions = 13 };
  virtual ~IKD_RaceInput() = default;
  // The action map of local player n, or -1.
  virtual int32_t FindActionMap(int32_t player) = 0;
  // The physical device of an action map, or -1.
  virtual int32_t GetPhysicalDevice(int32_t map) = 0;
  // An action's value, 0 to 127.
  virtual int32_t GetAction(int32_t map, int32_t action) = 0;
  // The pads' rumble motors (null when the input has none).
  virtual IKD_PadMotors* GetPadMotors() { return nullptr; }
};
