#include "gamelib/menus/box/BikeSetupAreas.h"

#include "gamelib/database/CDB_VehicleSettings.h"

namespace KDBikeSetup {

bool IsWetWeather(int32_t weather) { return weather == 1 || weather == 3; }

int32_t TyreIndexToCompound(int32_t index, bool wet) {
  if (wet) return index == 1 ? WET : INTERMEDIATE;
  return index == 1 || index == 2 ? index : DRY_SOFT;
}

int32_t TyreCompoundToIndex(int32_t compound, bool wet) {
  if (wet) return compound == WET ? 1 : 0;
  return compound == DRY_MEDIUM || compound == DRY_HARD ? compound : 0;
}

int32_t TyreListLastIndex(bool wet) { return wet ? 1 : 2; }

float BasicValue(const CDB_VehicleSettings& record, int32_t area) {
  using VS = CDB_VehicleSettings;
  switch (area) {
    case STEERING: return record.m_aoSettings[VS::TRAIL].GetValue();
    case GEARS: return record.m_aoSettings[VS::FINAL_RATIO].GetValue();
    case CHAIN: return record.m_aoSettings[VS::CHAIN_RATIO].GetValue();
    case BRAKES: return record.m_aoSettings[VS::BRAKE_BALANCE_FRONT].GetValue();
    default: return 0.0f;
  }
}

bool ApplyBasicValue(CDB_VehicleSettings& record, int32_t area, float value) {
  using VS = CDB_VehicleSettings;
  int first, last;
  switch (area) {
    case STEERING: first = VS::TRAIL, last = VS::RAKE; break;
    case GEARS: first = VS::GEAR1, last = VS::FINAL_RATIO; break;
    case CHAIN: first = last = VS::CHAIN_RATIO; break;
    case BRAKES: first = VS::BRAKE_BALANCE_FRONT, last = VS::BRAKE_BALANCE_REAR; break;
    default: return false;
  }
  for (int s = first; s <= last; ++s) record.m_aoSettings[s].SetValue(value);
  return true;
}

int32_t BasicTyreIndex(const CDB_VehicleSettings& record, bool wet) {
  return TyreCompoundToIndex(record.m_oTyres.m_iFront, wet);
}

void ApplyBasicTyres(CDB_VehicleSettings& record, int32_t index, bool wet) {
  record.m_oTyres.m_iFront = record.m_oTyres.m_iRear = TyreIndexToCompound(index, wet);
}

}  // namespace KDBikeSetup
