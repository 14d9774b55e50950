// The bike set-up's six areas and what one control of the basic mode
// moves in each: steering moves trail and rake together, gears all six
// ratios and the final drive, brakes both balances, tyres both compounds
// by the race's weather. The set-up tabs read and write the player's
// record through these, and the tyre controls convert between their
// list index and the compound the record keeps.
#pragma once

#include <cstdint>

class CDB_VehicleSettings;

namespace KDBikeSetup {

enum EArea { SUSPENSION = 0, STEERING, GEARS, CHAIN, BRAKES, TYRES, AREA_COUNT, NO_AREA = AREA_COUNT };

// Tyre compounds as the record keeps them.
enum ECompound { DRY_SOFT = 0, DRY_MEDIUM, DRY_HARD, INTERMEDIATE, WET, INVALID_COMPOUND = -1 };

// One control of a set-up tab: its button, the mode it belongs to, its
// label and, for the advanced sliders, the setting it edits with its
// description text. Tyre switches and basic controls edit no one setting.
struct SKD_SetupControl {
  const char* button;
  int32_t area;
  bool basic;
  const char* labelKey;
  uint16_t labelColumn;
  int32_t setting;  // -1: none of its own
  const char* descriptionKey;  // null: the basic control's own key
  uint16_t descriptionColumn;
};
// Every control of the six tabs, tab by tab in their on-screen order; the
// suspension's page shows the front and rear rows of each adjustment as a
// pair, so on screen its rear rows stand between its front rows.
const SKD_SetupControl* SetupControls(int32_t* count);

// Weathers 1 (wet) and 3 (rainy) make a wet race.
bool IsWetWeather(int32_t weather);
// The tyre list: dry races offer the three dry compounds, wet races the
// intermediate and the wet one. Anything off the list falls to its first.
int32_t TyreIndexToCompound(int32_t index, bool wet);
int32_t TyreCompoundToIndex(int32_t compound, bool wet);
int32_t TyreListLastIndex(bool wet);

// The normalised value the basic control of an area starts from (0 for
// the suspension, which has none, and for the tyres, see BasicTyreIndex).
float BasicValue(const CDB_VehicleSettings& record, int32_t area);
// Writes the basic control's normalised value into every setting the
// area's control moves. False for an area without such a control.
bool ApplyBasicValue(CDB_VehicleSettings& record, int32_t area, float value);
// The tyre slider of the weather: its notch is the front compound's index;
// a confirm gives both tyres the compound of the notch.
int32_t BasicTyreIndex(const CDB_VehicleSettings& record, bool wet);
void ApplyBasicTyres(CDB_VehicleSettings& record, int32_t index, bool wet);

}  // namespace KDBikeSetup
