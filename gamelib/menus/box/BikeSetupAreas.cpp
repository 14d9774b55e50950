/*
 * Describes the controls of the bike set-up tabs and translates between one basic control and the
 * several settings it moves. Reading takes a single setting to stand for its group, while writing
 * gives the whole group the same value, so differences made in the advanced mode are lost once a
 * basic value is applied. Tyres take a separate path, in which a list index and the race's weather
 * together choose the compound.
 */
#include "gamelib/menus/box/BikeSetupAreas.h"

#include "gamelib/database/roster/CDB_VehicleSettings.h"

namespace KDBikeSetup {

namespace {
using KDSetupVS = CDB_VehicleSettings;
constexpr const char* kSuspension = "BOX_SUSPENSION_ADVANCED";
constexpr const char* kSuspensionText = "BOX_SUSPENSION_ADVANCED_DESCR";
constexpr const char* kGears = "BOX_GEARS_ADVANCED";
constexpr const char* kGearsText = "BOX_GEARS_ADVANCED_DESCR";
// The key is spelled so in the game's dictionary.
constexpr const char* kHandlebarText = "BOX_HANDLENBAR_ADVANCED_DESCR";

// Rows give button, area, basic mode, label key and column, setting, then description key and
// column. Suspension labels use column 0 for the front and 1 for the rear, while their
// descriptions run from 0 to 7. Basic controls and tyre rows carry -1, as no single setting
// belongs to them. A null description key goes with a description column that still counts, for it
// picks the text within the control's own key.
const SKD_SetupControl kSetupControls[] = {
    {"BTN_front_prec", SUSPENSION, false, kSuspension, 0, KDSetupVS::FRONT_PRELOAD, kSuspensionText, 0},
    {"BTN_front_ammo", SUSPENSION, false, kSuspension, 0, KDSetupVS::FRONT_SPRING_STIFFNESS, kSuspensionText, 1},
    {"BTN_front_compr", SUSPENSION, false, kSuspension, 0, KDSetupVS::FRONT_COMPRESSION_DAMPER, kSuspensionText, 2},
    {"BTN_front_esten", SUSPENSION, false, kSuspension, 0, KDSetupVS::FRONT_REBOUND_DAMPER, kSuspensionText, 3},
    {"BTN_rear_prec", SUSPENSION, false, kSuspension, 1, KDSetupVS::REAR_PRELOAD, kSuspensionText, 4},
    {"BTN_rear_ammo", SUSPENSION, false, kSuspension, 1, KDSetupVS::REAR_SPRING_STIFFNESS, kSuspensionText, 5},
    {"BTN_rear_compr", SUSPENSION, false, kSuspension, 1, KDSetupVS::REAR_COMPRESSION_DAMPER, kSuspensionText, 6},
    {"BTN_rear_esten", SUSPENSION, false, kSuspension, 1, KDSetupVS::REAR_REBOUND_DAMPER, kSuspensionText, 7},
    {"btn_sterzo", STEERING, true, "BOX_HANDLEBAR_BASE", 0, -1, nullptr, 1},
    {"BTN_rake", STEERING, false, "BOX_HANDLEBAR_ADVANCED", 0, KDSetupVS::RAKE, kHandlebarText, 0},
    {"BTN_trail", STEERING, false, "BOX_HANDLEBAR_ADVANCED", 1, KDSetupVS::TRAIL, kHandlebarText, 1},
    {"BTN_gears_final", GEARS, true, "BOX_GEARS_BASE", 0, -1, nullptr, 1},
    {"BTN_cambio1", GEARS, false, kGears, 0, KDSetupVS::GEAR1, kGearsText, 0},
    {"BTN_cambio2", GEARS, false, kGears, 1, KDSetupVS::GEAR1 + 1, kGearsText, 1},
    {"BTN_cambio3", GEARS, false, kGears, 2, KDSetupVS::GEAR1 + 2, kGearsText, 2},
    {"BTN_cambio4", GEARS, false, kGears, 3, KDSetupVS::GEAR1 + 3, kGearsText, 3},
    {"BTN_cambio5", GEARS, false, kGears, 4, KDSetupVS::GEAR1 + 4, kGearsText, 4},
    {"BTN_cambio6", GEARS, false, kGears, 5, KDSetupVS::GEAR6, kGearsText, 5},
    {"BTN_cambio_fin", GEARS, false, kGears, 6, KDSetupVS::FINAL_RATIO, kGearsText, 6},
    {"BTN_tirocatena", CHAIN, true, "BOX_CHAIN_BASE", 0, -1, nullptr, 1},
    {"BTN_chain", CHAIN, false, "BOX_CHAIN_BASE", 0, KDSetupVS::CHAIN_RATIO, nullptr, 0},
    {"BTN_brake", BRAKES, true, "BOX_BRAKE_BASE", 0, -1, nullptr, 1},
    {"BTN_front_brake", BRAKES, false, "BOX_BRAKE_ADVANCED", 0, KDSetupVS::BRAKE_BALANCE_FRONT, nullptr, 0},
    {"BTN_rear_brake", BRAKES, false, "BOX_BRAKE_ADVANCED", 1, KDSetupVS::BRAKE_BALANCE_REAR, nullptr, 0},
    {"btn_tyres_dry", TYRES, true, "BOX_TIRES_BASE", 0, -1, nullptr, 0},
    {"BTN_tyres_wet", TYRES, true, "BOX_TIRES_BASE", 0, -1, nullptr, 0},
    {"BTN_front_tyre", TYRES, false, "BOX_TIRES_ADVANCED", 0, -1, nullptr, 0},
    {"BTN_rear_tyre", TYRES, false, "BOX_TIRES_ADVANCED", 1, -1, nullptr, 0},
};
}  // namespace

const SKD_SetupControl* SetupControls(int32_t* count) {
  // The count comes from the array itself, so a new row needs no second edit; a null count is
  // allowed.
  if (count) *count = static_cast<int32_t>(sizeof kSetupControls / sizeof kSetupControls[0]);
  return kSetupControls;
}

bool IsWetWeather(int32_t weather) { return weather == 1 || weather == 3; }

int32_t TyreIndexToCompound(int32_t index, bool wet) {
  if (wet) return index == 1 ? WET : INTERMEDIATE;
  // Dry indices 1 and 2 equal the values of DRY_MEDIUM and DRY_HARD, so they pass through
  // unchanged; reordering ECompound would break this.
  return index == 1 || index == 2 ? index : DRY_SOFT;
}

// A compound of the other weather reads as index 0: DRY_HARD in a wet race gives 0, which converts
// back to INTERMEDIATE, not to the compound it came from.
int32_t TyreCompoundToIndex(int32_t compound, bool wet) {
  if (wet) return compound == WET ? 1 : 0;
  return compound == DRY_MEDIUM || compound == DRY_HARD ? compound : 0;
}

int32_t TyreListLastIndex(bool wet) { return wet ? 1 : 2; }

float BasicValue(const CDB_VehicleSettings& record, int32_t area) {
  using VS = CDB_VehicleSettings;
  // One setting speaks for each group, so a rake, gear or rear balance that differs from it does
  // not show in the result.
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
    // Leaves before anything is written, so the record is unchanged for the suspension, the tyres
    // and unknown areas.
    default: return false;
  }
  // Both ends are included. This relies on the settings of a group standing side by side in the
  // enum, first to last; a setting inserted between them would be overwritten as well.
  for (int s = first; s <= last; ++s) record.m_aoSettings[s].SetValue(value);
  return true;
}

int32_t BasicTyreIndex(const CDB_VehicleSettings& record, bool wet) {
  // Only the front tyre is read; a different rear compound has no effect on the notch.
  return TyreCompoundToIndex(record.m_oTyres.m_iFront, wet);
}

void ApplyBasicTyres(CDB_VehicleSettings& record, int32_t index, bool wet) {
  // Both tyres get the same compound even for an index off the list: index 2 in a wet race stores
  // INTERMEDIATE twice.
  record.m_oTyres.m_iFront = record.m_oTyres.m_iRear = TyreIndexToCompound(index, wet);
}

}  // namespace KDBikeSetup
