/*
 * Turns the database's bike settings into the set-up record that
 * CKD_PhysicsComponent::ApplyParameterSet reads.
 */
#include "gamelib/vehicles/physics/SKD_PhysicsEntry.h"

#include "gamelib/database/roster/CDB_VehicleSettings.h"

// FromSettings copies values by index, so both enums must keep the same order; these checks stop
// the build when the count or a checked position shifts.
static_assert(static_cast<int>(SKD_BikeSetup::kCount) == static_cast<int>(CDB_VehicleSettings::SETTING_COUNT));
static_assert(static_cast<int>(SKD_BikeSetup::kChainRatio) == static_cast<int>(CDB_VehicleSettings::CHAIN_RATIO));
static_assert(static_cast<int>(SKD_BikeSetup::kRearBrakeBalance) ==
              static_cast<int>(CDB_VehicleSettings::BRAKE_BALANCE_REAR));

SKD_BikeSetup SKD_BikeSetup::FromSettings(const CDB_VehicleSettings& settings) {
  SKD_BikeSetup out;
  out.m_iFrontCompound = settings.m_oTyres.m_iFront;
  out.m_iRearCompound = settings.m_oTyres.m_iRear;
  out.m_iCount = settings.m_oTyres.m_iRaceLaps;
  for (int i = 0; i < kCount; ++i) out.m_afValues[i] = settings.m_aoSettings[i].GetValue();
  return out;
}
