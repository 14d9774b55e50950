/*
 * Tells the default tyre list whether to offer wet rows; without a current race the weather stays
 * 0, which counts as dry.
 */
#include "gamelib/menus/toolkit/ZTK_KeyColumnListModel.h"

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"

bool ZTK_TireListModel::IsCurrentRaceWet() {
  enum { kWet = 1, kRainy = 3 };
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_GenericRace* race = races ? races->GetCurrentRace() : nullptr;
  const int32_t weather = race ? race->GetWeather() : 0;
  return weather == kWet || weather == kRainy;
}
