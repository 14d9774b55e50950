/*
 * Edits a quick race through five switches, with working members standing between the switches and
 * the records. The constructor loads the members from the race and the race manager, and
 * PutSwitchesBack copies them to the switches. While the player turns the switches, the members
 * stay as they were; ConfirmEdit takes the new values over and writes them to the records, and
 * CancelEdit restores the switches from the members. The grid row depends on the opponents row, so
 * Update and ConfirmEdit both refit it through FitGridToField.
 */
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"

#include <cstdio>

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"

// The row, clip and switch are handed over by address, so they must outlive their use by the tab;
// here they are its members. The clip is registered as a plug-in apart from the button, since it
// receives the objects placed inside it.
void KD_AddOptionRow(CKD_ZVTabView* tab, CKD_ZOMultiStateTextButton& row, CKD_ZORowClip& clip,
                     CVOS_ZOLabelSwitch* value, const char* button, const char* clip_name, const char* key) {
  row.SetName(button);
  row.SetTextName("TXT_op_name");
  row.SetTextKey(key, 0);
  row.SetDescriptionKey(key, 1);
  row.Append(value);
  clip.SetRow(clip_name, value);
  tab->AddControl(&row);
  tab->AddPlugin(&row);
  tab->AddPlugin(&clip);
}

// The switch gets the first chance to take the object as its own part; only if it declines is the
// object offered to its interface. A clip without a switch takes nothing.
bool CKD_ZORowClip::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!m_poSwitch) return false;
  return m_poSwitch->ViewRegisterObj(object) || m_poSwitch->GetInterface().BindRecursive(object);
}

namespace {

const char* const kQuickRaceOptionKeys[CVOS_ZVTabQuickRaceOptions::kRows] = {
    "OPTION_NUMBER_OF_LAP", "OPTION_WEATHER_CONDITION", "OPTION_OPPONENTS_LEVEL", "OPTION_START_POSITION",
    "OPTION_NUMBER_OF_OPPONENTS"};

// The quick race the options edit: the current race when it is one.
CDB_QuickRace* OptionsRace() {
  // The cast gives null for another kind of race as well as for no race, so callers need a single
  // check.
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  return races ? dynamic_cast<CDB_QuickRace*>(races->GetCurrentRace()) : nullptr;
}

}  // namespace

CVOS_ZVTabQuickRaceOptions::CVOS_ZVTabQuickRaceOptions(CKD_ZFlashFile* movie)
    : CKD_ZVTabView(movie),
      m_oLaps("BTN_dx", "BTN_sx", "TXT_op_value1", "TXT_op_value2"),
      m_oWeather("BTN_dx", "BTN_sx", "TXT_op_value"),
      m_oLevel("BTN_dx", "BTN_sx", "TXT_op_value"),
      m_oGrid("BTN_dx", "BTN_sx", "TXT_op_value"),
      m_oOpponents("BTN_dx", "BTN_sx", "TXT_op_value") {
  // This order must match eRow and kQuickRaceOptionKeys, because one index picks the button, clip,
  // switch and key. Index 0 gives "BTN_option1", "MC_option1" and the laps switch.
  CVOS_ZOLabelSwitch* switches[kRows] = {&m_oLaps, &m_oWeather, &m_oLevel, &m_oGrid, &m_oOpponents};
  for (int r = 0; r < kRows; ++r) {
    char button[32], clip[32];  // room for any int
    std::snprintf(button, sizeof button, "BTN_option%d", r + 1);
    std::snprintf(clip, sizeof clip, "MC_option%d", r + 1);
    KD_AddOptionRow(this, m_aoRows[r], m_aoClips[r], switches[r], button, clip, kQuickRaceOptionKeys[r]);
  }
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  if (CDB_QuickRace* race = OptionsRace()) {
    m_uLaps = race->m_uLapsPercentage;
    m_iWeather = race->m_eWeather;
    // The record counts grid places from 0, the row from 1: a stored 0 shows as 1. ConfirmEdit
    // takes the 1 off again.
    m_uGrid = static_cast<uint8_t>(race->m_uStartPosition + 1);
    // A count outside the row's range (a save of another make) shows the
    // nearest end.
    m_uOpponents = race->m_uOpponents < 1 ? 1 : race->m_uOpponents > kMaxOpponents ? kMaxOpponents : race->m_uOpponents;
    // The race puts a player behind the field at its last place: so does the row.
    if (m_uGrid > m_uOpponents + 1) m_uGrid = static_cast<uint8_t>(m_uOpponents + 1);
  }
  if (races) m_iLevel = races->m_uOpponentsLevel;
  PutSwitchesBack();
  Info().SetId("TAB_QUICKRACE_OPTIONS_DESC", 0);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

void CVOS_ZVTabQuickRaceOptions::PutSwitchesBack() {
  // Steps of 5 from 5 to 100 make the 20 values.
  m_oLaps.SetKeyRange(nullptr, 20, m_uLaps, false, 5, 100, 5);
  // A weather not chosen yet shows as random.
  const int32_t weather = m_iWeather >= 0 && m_iWeather <= CDB_GenericRace::kRandomWeather
                              ? m_iWeather
                              : CDB_GenericRace::kRandomWeather;
  m_oWeather.SetKeyRange(nullptr, 5, weather, false, 0, 4, 1);
  m_oLevel.SetLevel(m_iLevel);
  m_oOpponents.SetKeyRange(nullptr, kMaxOpponents, m_uOpponents, false, 1, kMaxOpponents, 1);
  m_oOpponents.ClearChanged();
  // Needs a grid place no higher than opponents + 1, which the constructor and ConfirmEdit both
  // ensure for the members.
  m_oGrid.SetKeyRange(nullptr, m_uOpponents + 1, m_uGrid, false, 1, m_uOpponents + 1, 1);
  for (CVOS_ZOLabelSwitch* s : {static_cast<CVOS_ZOLabelSwitch*>(&m_oLaps), static_cast<CVOS_ZOLabelSwitch*>(&m_oWeather),
                                static_cast<CVOS_ZOLabelSwitch*>(&m_oLevel), &m_oGrid, &m_oOpponents}) {
    s->UpdateText();
    s->UpdateArrows();
  }
}

bool CVOS_ZVTabQuickRaceOptions::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  // A row's clip: what is placed inside it goes to the row's switch.
  for (CKD_ZORowClip& clip : m_aoClips)
    if (clip.GetInterface().Bind(object)) return true;
  return false;
}

void CVOS_ZVTabQuickRaceOptions::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  m_oLaps.UpdateText();
}

// Works from the switches, not the members. With the opponents turned from 26 down to 10 there are
// 11 places, so grid place 20 becomes 11; turning the opponents up again widens the range but
// leaves the place at 11.
void CVOS_ZVTabQuickRaceOptions::FitGridToField() {
  const int32_t places = m_oOpponents.GetValue() + 1;
  const int32_t grid = m_oGrid.GetValue() > places ? places : m_oGrid.GetValue();
  m_oGrid.SetKeyRange(nullptr, places, grid, false, 1, places, 1);
}

void CVOS_ZVTabQuickRaceOptions::Update(float dt) {
  CKD_ZVTabView::Update(dt);
  if (!m_oOpponents.IsChanged()) return;
  // Cleared before the refit so that one turn is handled once and not on each later frame.
  m_oOpponents.ClearChanged();
  FitGridToField();
}

// Finds the row whose button owns the selected object and shows that key's column 1; no match, or
// no selection, brings back the tab's general description.
void CVOS_ZVTabQuickRaceOptions::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  for (int r = 0; r < kRows; ++r)
    if (selection && m_aoRows[r].Current().GetNavigationObj() == selection) {
      Info().SetId(kQuickRaceOptionKeys[r], 1);
      return;
    }
  Info().SetId("TAB_QUICKRACE_OPTIONS_DESC", 0);
}

bool CVOS_ZVTabQuickRaceOptions::ConfirmEdit() {
  CKD_ZVTabView::ConfirmEdit();
  m_uLaps = static_cast<uint8_t>(m_oLaps.GetValue());
  m_iWeather = m_oWeather.GetValue();
  m_iLevel = m_oLevel.GetLevel();
  // A turn of the opponents row in this very frame has not reached the grid row yet.
  m_oOpponents.ClearChanged();
  FitGridToField();
  // Read only after the refit, so the place kept and written always lies within the chosen field.
  m_uGrid = static_cast<uint8_t>(m_oGrid.GetValue());
  m_uOpponents = static_cast<uint8_t>(m_oOpponents.GetValue());
  if (CDB_QuickRace* race = OptionsRace()) {
    race->SetWeather(m_iWeather);
    race->m_uLapsPercentage = m_uLaps;
    race->m_uStartPosition = static_cast<uint8_t>(m_uGrid - 1);
    race->m_uOpponents = m_uOpponents;
  }
  // The level belongs to the race manager, so it is stored even when the current race is not a
  // quick race.
  if (CDB_RaceMng* races = CDB_RaceMng::Instance()) races->SetOpponentsLevel(m_iLevel);
  Info().SetId("TAB_QUICKRACE_OPTIONS_DESC", 0);
  return true;
}

bool CVOS_ZVTabQuickRaceOptions::CancelEdit() {
  CKD_ZVTabView::CancelEdit();
  PutSwitchesBack();
  Info().SetId("TAB_QUICKRACE_OPTIONS_DESC", 0);
  return true;
}
