// What the shell uses of the race session: the current race (null outside
// a race), its frame, and the ghost manager the controller holds.
#pragma once

class IObject;

class IKD_RaceSession {
 public:
  virtual ~IKD_RaceSession() = default;
  // The current race object; null when no race exists.
  virtual IObject* GetCurrentRace() = 0;
  // The race's frame operation.
  virtual void RaceFrame(float time, float frameTime) = 0;
  // The ghost manager's life, tied to the controller's.
  virtual void* CreateGhostManager() = 0;
  virtual void DestroyGhostManager(void* manager) = 0;
};
