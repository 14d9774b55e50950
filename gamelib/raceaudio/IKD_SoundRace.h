// IKD_SoundRace: what race audio asks of the race while one runs: the
// camera that decides the listener's view and place, whether the race has
// started and whether a second listener counts. The race implements it
// and hands it to the race sound manager; without one the camera is the
// close chase camera and the race has not started. It also finds the
// track's animated objects that carry mobile sounds, and where they are.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

class IKD_SoundRace {
 public:
  virtual ~IKD_SoundRace() = default;
  // The race view manager's camera kind: 0 and 1 TV, 3 chase distant, 4
  // cockpit, others chase close.
  virtual int32_t GetCameraKind() const = 0;
  virtual ORV::GVector3 GetCameraPosition() const = 0;
  virtual ORV::GVector3 GetCameraLook() const = 0;
  virtual bool IsStarted() const = 0;
  virtual bool HasTwoListeners() const = 0;
  // The ordinal of the named animated object among the world's animated
  // targets (the ones the engine can move), -1 when there is none.
  virtual int32_t FindAnimatedTarget(const char* name) const {
    (void)name;
    return -1;
  }
  // Where the animated target of that ordinal is now, in the world; false
  // when the race cannot tell (its sound then stays where it was).
  virtual bool GetAnimatedTargetPosition(int32_t ordinal, ORV::GVector3* position) const {
    (void)ordinal;
    (void)position;
    return false;
  }
};
