// CVOS_GhostManager: the application's ghost for the time attack: the
// player's stored ghost lap (its replay information with the recording) or
// a staff ghost the time attack chose. It is the ghost side the race kinds
// and the race ask (IKD_GhostSide) and the object the training-ghost slots
// walk.
//
// Member walk (slot types 48 and 80 only): one replay information. A size
// pass walks an empty one, a save walks the current ghost (an empty one
// when there is none), a load reads into a ghost of its own and takes it
// only when the whole image loaded: a damaged slot keeps the ghost there
// was. A loaded image without a lap leaves no current ghost.
#pragma once

#include <cstdint>

#include "gamelib/database/telemetry/CVOS_ReplayInfo.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/files/saves/SaveObj.h"

class CVOS_GhostManager : public CKD_SaveObj, public IKD_GhostSide {
 public:
  CVOS_GhostManager();
  ~CVOS_GhostManager() override;
  CVOS_GhostManager(const CVOS_GhostManager&) = delete;
  CVOS_GhostManager& operator=(const CVOS_GhostManager&) = delete;

  // A current ghost with a lap, or a staff ghost.
  bool HasGhost() const override;
  // The current ghost's lap, seconds; -1 without one.
  float GetGhostLapTime() const override;
  // The ghost's entry from its replay information (human and ghost flags,
  // a race-time record of its own); false without a current ghost.
  bool BuildGhostEntry(SKD_VehicleEntry* entry) override;
  void LoadStaffGhost(const CDB_Ghost* ghost) override;
  void ReleaseGhost() override;
  CKD_SaveObj* GetReplayInfo() override { return this; }
  const CVOS_ReplayInfo* GetCurrentGhost() const override;
  // Only a whole ghost block (24352 bytes) with a positive lap is taken.
  bool StoreGhost(const uint8_t* data, uint32_t size, const SKD_GhostLapInfo& lap,
                  const SKD_VehicleEntry& entry) override;

  // Makes the current ghost when there is none and gives it the lap
  // (size bytes of recording, zeros); null when memory is short.
  CVOS_ReplayInfo* SetGhost(uint32_t size, const SKD_GhostLapInfo& lap, const SKD_VehicleEntry& entry);
  CVOS_ReplayInfo* GetGhost() { return m_poCurrent; }
  // The staff ghost loaded (a record of the database: null once that
  // database is gone).
  const CDB_Ghost* GetStaffGhost() const;

  void Serialize(uint16_t id) override;

 private:
  CVOS_ReplayInfo* m_poCurrent = nullptr;
  CVOS_ReplayInfo* m_poLoading = nullptr;
  const CDB_Ghost* m_poStaff = nullptr;
  uint32_t m_uStaffOf = 0;  // the database teardown count it was loaded at
};
