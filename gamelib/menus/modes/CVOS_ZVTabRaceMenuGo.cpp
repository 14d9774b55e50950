/*
 * Shows a weekend's summary in two parts. The constructor fills the track, bike, team and rider
 * once, then calls ShowPcButtons, which on this and each later showing refreshes the date,
 * conditions and session name from the current weekend. A step that finds no weekend returns early
 * and leaves its texts as they were.
 */
#include "gamelib/menus/modes/CVOS_ZVTabRaceMenuGo.h"

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/base/MenuTextRoutines.h"
#include "gamelib/menus/modes/StartTabTexts.h"

CVOS_ZVTabRaceMenuGo::CVOS_ZVTabRaceMenuGo(CKD_ZFlashFile* movie) : CKD_ZVTabView(movie) {
  for (int i = 0; i < kTexts; ++i) {
    m_aoTexts[i].SetName(kTextNames[i]);
    m_aoTexts[i].SetId("EMPTY_STRING", 1);
  }
  // These four are not read again by ShowPcButtons, so a selection changed during the tab's life
  // would not appear here.
  if (CDB_RaceMng* races = CDB_RaceMng::Instance()) {
    StartTabTexts::ShowTrack(m_aoTexts[kTrack], *races);
    StartTabTexts::ShowBike(m_aoTexts[kBike], *races);
    StartTabTexts::ShowTeam(m_aoTexts[kTeam], *races);
    StartTabTexts::ShowRider(m_aoTexts[kRider], *races);
  }
  ShowPcButtons();
  Info().SetId("TAB_RACEMENU_GO_DESC", 0);
}

bool CVOS_ZVTabRaceMenuGo::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  return false;
}

void CVOS_ZVTabRaceMenuGo::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  PcButton(kConfirm).SetTextKey("CONFIRM", 0);
  ShowDate();
  ShowConditions();
  SetRaceSessionText(m_aoTexts[kSession], CDB_WeekEndMng::CurrentSession());
}

// The full date needs three things together: a date that is set, a championship or weekend game
// mode, and a championship's own weekend. Otherwise the weekday alone picks the column, with
// 0xFFFF standing for a negative day.
void CVOS_ZVTabRaceMenuGo::ShowDate() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_WeekEndMng* weekend = races ? races->GetCurrentWeekEnd() : nullptr;
  if (!weekend) return;
  const CDB_Date& date = weekend->m_oDate;
  const int32_t weekday = weekend->m_oWeekday.m_iWeekday;
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const int32_t mode = db ? db->m_eGameMode : 0;
  // The calendar's date belongs to a championship's own weekends; a free
  // weekend names only its day.
  if (!date.IsUnset() && (mode == DB::CHAMPIONSHIP || mode == DB::WEEKEND) && races->IsChampionshipWeekend())
    SetWeekdayDateText(m_aoTexts[kDate], weekday, date.m_uDay, date.m_uMonth, date.m_uYear);
  else
    m_aoTexts[kDate].SetId("DAY_OF_THE_WEEK", static_cast<uint16_t>(weekday < 0 ? 0xFFFF : weekday));
}

void CVOS_ZVTabRaceMenuGo::ShowConditions() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_WeekEndMng* weekend = races ? races->GetCurrentWeekEnd() : nullptr;
  if (!weekend) return;
  // The weather serves twice, as the text's column and as the index into the track's weather
  // table.
  const int32_t weather = weekend->GetCurrentSessionWeather();
  // A weather outside the key's columns shows the missing-text marker.
  m_aoTexts[kWeather].SetId("WEATHER_CONDITION", static_cast<uint16_t>(weather < 0 ? 0xFFFF : weather));
  const CDB_Track* track = weekend->CurrentTrack();
  // Guards the table index: a negative weather, or one at or past kWeathers, still sets the
  // weather text above but leaves the temperatures and humidity untouched.
  if (!track || weather < 0 || weather >= CDB_Track::kWeathers) return;
  const CDB_Track::SWeather& w = track->m_aoWeather[weather];
  m_aoTexts[kAirTemp].SetTemperature(static_cast<float>(w.m_iTemperature), 0);
  m_aoTexts[kAsphaltTemp].SetTemperature(static_cast<float>(w.m_iAsphaltTemperature), 0);
  m_aoTexts[kHumidity].SetNumber(w.m_uHumidity, 0, 999);
}
