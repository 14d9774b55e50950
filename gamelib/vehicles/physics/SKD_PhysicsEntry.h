// SKD_PhysicsEntry: the part of the race's vehicle entry the bike physics
// reads: the bike's parameter directory and damage reduction, the player
// flag, the riding-aid block and the player's set-up. The race fills it
// from the database's entry when it assigns the vehicles.
//
// SKD_BikeSetup is the set-up record: both tyre compounds, the race laps
// (the set-up count that scales tyre decay) and twenty normalised values in
// -1..1 in the database's order (CDB_VehicleSettings::ESetting).
#pragma once

#include <cstdint>

#include "libs/physics/Vehicle.h"

class CDB_VehicleSettings;

struct SKD_BikeSetup {
  enum ESetting {
    kFrontPreload = 0,
    kRearPreload,
    kFrontSpringStiffness,
    kRearSpringStiffness,
    kFrontCompressionDamper,
    kRearCompressionDamper,
    kFrontReboundDamper,
    kRearReboundDamper,
    kTrail,
    kRake,
    kGear1,
    kGear6 = kGear1 + 5,
    kGearRatio,  // the gear block's final ratio
    kChainRatio,
    kFrontBrakeBalance,
    kRearBrakeBalance,
    kCount
  };
  int32_t m_iFrontCompound = 0;
  int32_t m_iRearCompound = 0;
  int32_t m_iCount = 0;
  float m_afValues[kCount] = {};

  // The set-up of the database's bike settings.
  static SKD_BikeSetup FromSettings(const CDB_VehicleSettings& settings);
};

struct SKD_PhysicsEntry {
  enum : uint8_t { kFlagPlayer = 0x01 };
  const char* m_pcBikeDirectory = nullptr;  // the bike's parameter file name
  uint8_t m_uDamageReduction = 0;
  uint8_t m_uFlags = 0;
  Physics::SKD_VehicleRealism m_Realism{};
  const SKD_BikeSetup* m_pSetup = nullptr;

  bool IsPlayer() const { return (m_uFlags & kFlagPlayer) != 0; }
};
