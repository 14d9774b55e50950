// SKD_VehicleEntry: one vehicle of a race as the race kinds describe it:
// rider, team, bike, the riding-aid block the physics takes its realism
// options from, the bike settings in use and the vehicle's race timing. The
// race parameters record owns its entries; the records an entry points to
// (riders, teams, bikes, settings) belong to the database.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"

class CDB_Pilot;
class CDB_Team;
class CDB_Vehicle;
class CDB_VehicleSettings;
class CKD_OptionsRealism;

// The riding aids and realism options of one vehicle (40 bytes: the front
// and rear compounds at 28 and 32 are read by offset).
struct SKD_AidBlock {
  enum EFlags : uint32_t { RIDER_HEALTH = 0x1, BIKE_DAMAGES = 0x2 };

  uint8_t m_bAutomaticDrive;
  uint8_t m_bBrakeHelp;
  uint8_t m_bBrakeJoin;
  uint8_t m_bManualRiderMovementInverted;  // the AI pilot's body-position assist
  uint8_t m_bSteeringAssistance;
  uint8_t m_bTyreWear;
  uint8_t m_bJumpStartInverted;
  uint8_t m_bHelpOnStart;
  uint8_t m_bShootLap;
  uint8_t m_bBrakingPowerAuto;
  float m_fBrakingPower;
  uint8_t m_bHelpOutOfTrack;
  uint8_t m_bAdvancedPhysics;
  float m_fGripFactor;
  int32_t m_iTractionControl;
  int32_t m_iFrontTyre;
  int32_t m_iRearTyre;
  uint32_t m_uFlags;

  // The player's aids from a realism preset.
  static SKD_AidBlock ForPlayer(const CKD_OptionsRealism& preset);
  // A computer rider's aids under the chosen preset.
  static SKD_AidBlock ForComputer(const CKD_OptionsRealism& preset);
};

static_assert(sizeof(SKD_AidBlock) == 40, "the physics reads the block by offset");
static_assert(offsetof(SKD_AidBlock, m_iFrontTyre) == 28 && offsetof(SKD_AidBlock, m_iRearTyre) == 32,
              "the physics reads the compounds by offset");

// The grip factor of a preset: the sum of the options' AI grip modifiers
// that the preset's assists call for (0 without a grip table).
float GripSumOf(const CKD_OptionsRealism& preset);

struct SKD_VehicleEntry {
  enum EFlags : uint8_t { HUMAN = 0x1, REMOTE = 0x2, GHOST = 0x4 };

  SKD_VehicleEntry();

  // Makes the compounds valid for the weather: dry 0-2 (else 0), wet 3 or 4
  // (else 4), in the aid block and in the bike's settings record of the
  // bike settings list when there is one.
  void ValidateTyreCompounds(bool wet);

  CDB_Pilot* m_poPilot;
  CDB_Team* m_poTeam;
  CDB_Vehicle* m_poVehicle;
  const void* m_pOnlinePlayer;  // the online race's player record, null offline
  SKD_AidBlock m_oAids;
  CDB_VehicleSettings* m_poSettings;
  uint8_t m_uFlags;
  SKD_RaceTimeRecord m_oTime;
};
