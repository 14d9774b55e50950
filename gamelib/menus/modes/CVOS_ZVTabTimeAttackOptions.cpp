/*
 * Lets the player set the weather and the ghost of the time attack race. The two rows take
 * different paths: Update writes a weather change to the race at once and refreshes the ghost row,
 * while the ghost choice waits in its switch until ConfirmEdit. m_iWeather holds the weather
 * CancelEdit returns to, taken from the race in BeginEdit and replaced in ConfirmEdit. The race is
 * looked up again at each use and may be missing, in which case the steps that need it are
 * skipped.
 */
#include "gamelib/menus/modes/CVOS_ZVTabTimeAttackOptions.h"

#include <cstdio>
#include <cstring>

#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {

const char* const kTimeAttackOptionKeys[CVOS_ZVTabTimeAttackOptions::kRows] = {"OPTION_WEATHER_CONDITION",
                                                                              "OPTION_GHOST_SELECTION"};
constexpr char kTimeAttackOptionsDesc[] = "TAB_TIME_ATTACK_OPTIONS_DESC";

CDB_TimeAttack* TimeAttackRace() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  return races ? races->m_poTimeAttack : nullptr;
}

}  // namespace

// Both switches look for parts with the same names, so the names alone cannot tell the rows apart.
// Each switch is tied to its own row clip below, and RegisterObj offers objects to those clips.
CVOS_ZVTabTimeAttackOptions::CVOS_ZVTabTimeAttackOptions(CKD_ZFlashFile* movie)
    : CKD_ZVTabView(movie), m_oWeather("BTN_dx", "BTN_sx", "TXT_op_value"), m_oGhost("BTN_dx", "BTN_sx", "TXT_op_value") {
  CVOS_ZOLabelSwitch* switches[kRows] = {&m_oWeather, &m_oGhost};
  for (int r = 0; r < kRows; ++r) {
    char button[32], clip[32];  // room for any int
    // The clip names count from 1, so row 0 uses BTN_option1 and MC_option1.
    std::snprintf(button, sizeof button, "BTN_option%d", r + 1);
    std::snprintf(clip, sizeof clip, "MC_option%d", r + 1);
    KD_AddOptionRow(this, m_aoRows[r], m_aoClips[r], switches[r], button, clip, kTimeAttackOptionKeys[r]);
  }
  if (CDB_TimeAttack* race = TimeAttackRace()) m_iWeather = race->m_eWeather;
  ShowPcButtons();
  Info().SetId(kTimeAttackOptionsDesc, 0);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

void CVOS_ZVTabTimeAttackOptions::SetWeatherSwitch(int32_t weather) {
  // Four weathers to choose from; a race left on random still shows it.
  m_oWeather.SetKeyRange(nullptr, 4, weather < 0 ? 0 : weather, false, 0, 3, 1);
  // Setting the switch from code must not look like a move by the player, or the next Update would
  // write the weather to the race again.
  m_oWeather.ClearChanged();
}

void CVOS_ZVTabTimeAttackOptions::OfferGhost(int32_t weather, int32_t kind) {
  CDB_TimeAttack* race = TimeAttackRace();
  m_oGhost.Offer(race && race->HasSavedGhost(weather));
  m_oGhost.SetGhostKind(kind);
}

bool CVOS_ZVTabTimeAttackOptions::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (CKD_ZORowClip& clip : m_aoClips)
    if (clip.GetInterface().Bind(object)) return true;
  return false;
}

void CVOS_ZVTabTimeAttackOptions::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  CDB_TimeAttack* race = TimeAttackRace();
  if (!race) return;
  SetWeatherSwitch(race->m_eWeather);
  OfferGhost(race->m_eWeather, race->GetGhostMode());
}

// A null selection, or one that is not an option row, brings back the tab's general description.
void CVOS_ZVTabTimeAttackOptions::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  for (int r = 0; r < kRows; ++r)
    if (selection && m_aoRows[r].Current().GetNavigationObj() == selection) {
      Info().SetId(kTimeAttackOptionKeys[r], 1);
      return;
    }
  Info().SetId(kTimeAttackOptionsDesc, 0);
}

bool CVOS_ZVTabTimeAttackOptions::BeginEdit() {
  const bool began = CKD_ZVTabView::BeginEdit();
  if (CDB_TimeAttack* race = TimeAttackRace()) {
    // Must be read before the player moves the switch, because from then on the race holds the new
    // weather and the old one is known only here.
    m_iWeather = race->m_eWeather;
    SetWeatherSwitch(m_iWeather);
  }
  return began;
}

bool CVOS_ZVTabTimeAttackOptions::ConfirmEdit() {
  CKD_ZVTabView::ConfirmEdit();
  CDB_TimeAttack* race = TimeAttackRace();
  // Random is left alone only if both the stored weather and the switch still read 4. In any other
  // case the switch's value becomes the stored weather and goes to the race.
  if (!(m_iWeather == kRandomWeather && m_oWeather.GetValue() == kRandomWeather)) {
    m_iWeather = m_oWeather.GetValue();
    if (race) race->SetWeather(m_iWeather);
  }
  // The race falls back to no ghost when the slot holds none.
  if (race) race->SetGhostMode(m_oGhost.GetGhostKind());
  Info().SetId(kTimeAttackOptionsDesc, 0);
  return true;
}

bool CVOS_ZVTabTimeAttackOptions::CancelEdit() {
  CKD_ZVTabView::CancelEdit();
  // Resetting the switch is not enough when backing out, as Update may already have given the race
  // another weather. The stored one is therefore written back to the race as well.
  SetWeatherSwitch(m_iWeather);
  if (CDB_TimeAttack* race = TimeAttackRace()) {
    race->SetWeather(m_iWeather);
    OfferGhost(m_iWeather, race->GetGhostMode());
  }
  Info().SetId(kTimeAttackOptionsDesc, 0);
  return true;
}

void CVOS_ZVTabTimeAttackOptions::Update(float dt) {
  CKD_ZVTabView::Update(dt);
  if (!m_oWeather.IsChanged()) return;
  // Cleared before the race is looked up, so a change is handled once even when there is no race.
  m_oWeather.ClearChanged();
  CDB_TimeAttack* race = TimeAttackRace();
  if (!race) return;
  // The ghost follows the weather: its slot is the weather's.
  race->SetWeather(m_oWeather.GetValue());
  // Takes no weather argument, so the race must have been given the new weather first.
  race->SelectGhostSlot();
  // Passes the kind shown in the row, not the race's, since a choice not yet confirmed exists only
  // in the switch.
  OfferGhost(m_oWeather.GetValue(), m_oGhost.GetGhostKind());
}

int CVOS_ZVTabTimeAttackOptions::OnTransition(SKD_ZTransition* transition) {
  const int answer = CKD_ZVTabView::OnTransition(transition);
  // Other transitions keep the base class's answer; REFRESH is answered with 0.
  if (!transition || std::strcmp(transition->name, "REFRESH") != 0) return answer;
  // The save device changed: a saved ghost that has gone is no ghost.
  if (CDB_TimeAttack* race = TimeAttackRace()) {
    const int32_t kind = race->GetGhostMode();
    if (kind == CKD_ZOGhostLabelSwitch::kKindSaved && !race->HasSavedGhost(race->m_eWeather))
      race->SetGhostMode(CKD_ZOGhostLabelSwitch::kKindNone);
  }
  // Comes after the ghost mode is corrected, because it sets the ghost row from the race's mode.
  ShowPcButtons();
  return 0;
}
