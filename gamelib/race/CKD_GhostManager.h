// CKD_GhostManager: the application's ghost manager as the game flow keeps
// it. The flow's controller makes one for its whole life (Create) and gives
// it back at its end (Destroy); while it lives it is the ghost side the
// race kinds and the race ask (KD_GetGhostSide). It holds the current
// ghost: a staff ghost the time attack loaded, or the player's stored lap
// with its recording, which the race stores and the training-ghost slots
// save and load.
#pragma once

#include <cstdint>

#include "gamelib/database/telemetry/CVOS_GhostManager.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"

class CKD_GhostManager : public CVOS_GhostManager {
 public:
  // Made through the engine allocator and installed as the ghost side; null
  // when memory is short.
  static CKD_GhostManager* Create();
  // Uninstalls it (when it is the installed side) and frees it; null is
  // nothing.
  static void Destroy(CKD_GhostManager* manager);

  CKD_GhostManager();
  ~CKD_GhostManager() override;

  // A lap without its recording (the flow's own note of a time): the
  // rider's entry and its time. A time that is not a positive lap is
  // refused.
  bool TakeLap(const SKD_VehicleEntry& entry, float lapTime);
};
