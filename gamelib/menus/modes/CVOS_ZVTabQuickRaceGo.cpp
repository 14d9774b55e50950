/*
 * Binds summary texts to the movie's objects and copies the race manager's present selection into
 * them. The constructor empties the texts, then calls ShowPcButtons for the first fill; each later
 * call reads the records again. Each value is guarded on its own, so a missing track, team or
 * rider leaves its text as it was and does not stop the others.
 */
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceGo.h"

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"

CVOS_ZVTabQuickRaceGo::CVOS_ZVTabQuickRaceGo(CKD_ZFlashFile* movie) : CKD_ZVTabView(movie) {
  for (int i = 0; i < kTexts; ++i) {
    m_aoTexts[i].SetName(kTextNames[i]);
    m_aoTexts[i].SetId("EMPTY_STRING", 1);
  }
  ShowPcButtons();
  Info().SetId("TAB_QUICKRACE_GO_DESC", 0);
}

bool CVOS_ZVTabQuickRaceGo::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  return false;
}

void CVOS_ZVTabQuickRaceGo::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  PcButton(kConfirm).SetTextKey("CONFIRM", 0);
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  if (!races) return;
  if (races->m_poTrack) KD_ShowDbText(m_aoTexts[kTrack], races->m_poTrack->m_oTitle, 0);
  CDB_Team* team = races->m_poTeam;
  if (team && team->m_poVehicle) KD_ShowDbText(m_aoTexts[kBike], team->m_poVehicle->m_oTexts, 1);
  if (team) KD_ShowDbText(m_aoTexts[kTeam], team->m_oTexts, 0);
  if (races->m_poPilot) KD_ShowDbText(m_aoTexts[kRider], races->m_poPilot->m_oMenu.m_oTexts, 0);
  CDB_GenericRace* race = races->GetCurrentRace();
  // Laps and grid place exist only in a quick race; for another kind of race, or none, both texts
  // stay unchanged.
  if (auto* quick = dynamic_cast<CDB_QuickRace*>(race)) {
    m_aoTexts[kLaps].SetNumber(quick->ComputeLaps(), 0, 999);
    // A stored place behind the field shows as its last place, where the
    // race puts the player.
    const int32_t field = (quick->m_uOpponents < 1 ? 1 : quick->m_uOpponents) + 1;
    // The stored position counts from 0, the shown one from 1. With 10 opponents the field is 11:
    // a stored 4 shows 5, while a stored 20 would be 21 and shows 11.
    const int32_t place = quick->m_uStartPosition + 1;
    m_aoTexts[kGrid].SetNumber(place < field ? place : field, 0, 99);
  }
  // A weather or level outside the keys' columns shows the missing-text
  // marker through the dictionary.
  if (race) m_aoTexts[kWeather].SetId("WEATHER_CONDITION", static_cast<uint16_t>(race->GetWeather() < 0 ? 4 : race->GetWeather()));
  m_aoTexts[kLevel].SetId("RIDER_LEVEL", races->m_uOpponentsLevel);
}
