// CKD_GhostManager: the time attack's ghost as the race module keeps it.
// The game flow's controller makes one for its whole life (Create) and
// gives it back at its end (Destroy); while it lives it is the ghost side
// the race kinds ask (KD_GetGhostSide). It holds the current ghost: a staff
// ghost the time attack loaded, or the lap the race handed it with the
// rider's entry. A ghost rides only from its replay: until replays are
// recorded a staff ghost has neither lap time nor entry, and the time
// attack falls back to the player's own copy.
#pragma once

#include <cstdint>

#include "gamelib/database/IKD_RaceSide.h"
#include "gamelib/database/SKD_VehicleEntry.h"

class CKD_GhostManager : public IKD_GhostSide {
 public:
  // Made through the engine allocator and installed as the ghost side; null
  // when memory is short.
  static CKD_GhostManager* Create();
  // Uninstalls it (when it is the installed side) and frees it; null is
  // nothing.
  static void Destroy(CKD_GhostManager* manager);

  CKD_GhostManager();
  ~CKD_GhostManager() override;

  bool HasGhost() const override;
  // The held ghost's lap, seconds; -1 without one.
  float GetGhostLapTime() const override;
  // The entry of the held lap, as a ghost (human and ghost flags); false
  // when no lap is held.
  bool BuildGhostEntry(SKD_VehicleEntry* entry) override;
  void LoadStaffGhost(const CDB_Ghost* ghost) override;
  void ReleaseGhost() override;
  CKD_SaveObj* GetReplayInfo() override { return nullptr; }

  // A lap the race made the ghost of: the rider's entry and its time. A
  // time that is not a positive lap is refused.
  bool TakeLap(const SKD_VehicleEntry& entry, float lapTime);
  const CDB_Ghost* GetStaffGhost() const { return m_poStaff; }

 private:
  const CDB_Ghost* m_poStaff = nullptr;
  bool m_bHasLap = false;
  float m_fLapTime = -1.0f;
  SKD_VehicleEntry m_oEntry{};
};
