// IKD_VehicleRace: what the vehicle manager and its vehicles ask of the
// race that owns them, beyond the physics' questions: the race state tests
// that suspend the riders' controls, the start mode and the rolling-start
// request. The race session implements it; tests use a fake.
#pragma once

#include "gamelib/vehicles/IKD_PhysicsRace.h"

class IKD_VehicleRace : public IKD_PhysicsRace {
 public:
  // States 1 to 4 and 9: before or after racing.
  virtual bool IsBeforeOrAfterRacing() const = 0;
  // States 5 and 6: the start countdown.
  virtual bool IsCountdownState() const = 0;
  // The race parameters' start mode (2: a short run-in of the human riders).
  virtual int GetStartMode() const { return 0; }
  // Whether the race is in one of its running states.
  virtual bool IsRunningState() const { return !IsBeforeOrAfterRacing() && !IsCountdownState(); }
};
