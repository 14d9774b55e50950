/*
 * Edits the race distance and the opponents' level on private copies. The constructor loads
 * m_uLaps and m_iLevel, and PutSwitchesBack sets the switches from them. While the player edits,
 * only the switches change; ConfirmEdit then copies their values to the members and on to the
 * weekend and the race manager. CancelEdit needs no more than PutSwitchesBack, since the members
 * still hold the last confirmed values.
 */
#include "gamelib/menus/modes/CVOS_ZVTabWeekEndOptions.h"

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "libs/plyxplayer/ZNavigationObj.h"

namespace {

struct SWeekEndOptionRow {
  const char* button;
  const char* key;
  const char* clip;
};
// The entries are found by row number, so their order must match eRow and the switches array in
// the constructor.
const SWeekEndOptionRow kWeekEndOptionRows[CVOS_ZVTabWeekEndOptions::kRows] = {
    {"BTN_lap", "OPTION_NUMBER_OF_LAP", "MC_lap"},
    {"BTN_level_opp", "OPTION_OPPONENTS_LEVEL", "MC_level_opp"},
};

// Looked up at each use instead of being kept, so confirming writes to the weekend that is current
// then.
CDB_WeekEndMng* OptionsWeekEnd() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  return races ? races->GetCurrentWeekEnd() : nullptr;
}

}  // namespace

CVOS_ZVTabWeekEndOptions::CVOS_ZVTabWeekEndOptions(CKD_ZFlashFile* movie)
    : CKD_ZVTabView(movie),
      m_oLaps("BTN_dx", "BTN_sx", "TXT_op_value1", "TXT_op_value2"),
      m_oLevel("BTN_dx", "BTN_sx", "TXT_op_value") {
  CVOS_ZOLabelSwitch* switches[kRows] = {&m_oLaps, &m_oLevel};
  for (int r = 0; r < kRows; ++r) {
    const auto& names = kWeekEndOptionRows[r];
    KD_AddOptionRow(this, m_aoRows[r], m_aoClips[r], switches[r], names.button, names.clip, names.key);
  }
  // Without a weekend the distance stays at the default of 100, and without a race manager the
  // level stays at 0.
  if (CDB_WeekEndMng* weekend = OptionsWeekEnd()) m_uLaps = weekend->m_uLapsPercentage;
  if (CDB_RaceMng* races = CDB_RaceMng::Instance()) m_iLevel = races->m_uOpponentsLevel;
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  m_oLaps.SetHideLaps(db && db->m_eGameMode == DB::CHAMPIONSHIP);
  // Has to follow the loading of both members, as it sets the switches from them.
  PutSwitchesBack();
  Info().SetId("TAB_WEEKEND_OPTIONS_DESC", 0);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

void CVOS_ZVTabWeekEndOptions::PutSwitchesBack() {
  // The count must agree with the range: from 5 to 100 in steps of 5 gives (100 - 5) / 5 + 1 = 20
  // values.
  m_oLaps.SetKeyRange(nullptr, 20, m_uLaps, false, 5, 100, 5);
  m_oLevel.SetLevel(m_iLevel);
  // The casts give both pointers the common base type, which the braced list needs to have a
  // single element type.
  for (CVOS_ZOLabelSwitch* s : {static_cast<CVOS_ZOLabelSwitch*>(&m_oLaps), static_cast<CVOS_ZOLabelSwitch*>(&m_oLevel)}) {
    s->UpdateText();
    s->UpdateArrows();
  }
}

bool CVOS_ZVTabWeekEndOptions::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (CKD_ZORowClip& clip : m_aoClips)
    if (clip.GetInterface().Bind(object)) return true;
  return false;
}

void CVOS_ZVTabWeekEndOptions::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  m_oLaps.UpdateText();
}

// Shows the help text of the row in focus, or the tab's general one when the selection is null or
// not a row.
void CVOS_ZVTabWeekEndOptions::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  for (int r = 0; r < kRows; ++r)
    if (selection && m_aoRows[r].Current().GetNavigationObj() == selection) {
      Info().SetId(kWeekEndOptionRows[r].key, 1);
      return;
    }
  Info().SetId("TAB_WEEKEND_OPTIONS_DESC", 0);
}

bool CVOS_ZVTabWeekEndOptions::ConfirmEdit() {
  CKD_ZVTabView::ConfirmEdit();
  // The switch's range ends at 100, so the value fits in eight bits.
  m_uLaps = static_cast<uint8_t>(m_oLaps.GetValue());
  m_iLevel = m_oLevel.GetLevel();
  // The distance belongs to the weekend and the level to the race manager. Each is written on its
  // own, so a missing weekend does not stop the level from being set.
  if (CDB_WeekEndMng* weekend = OptionsWeekEnd()) weekend->m_uLapsPercentage = m_uLaps;
  if (CDB_RaceMng* races = CDB_RaceMng::Instance()) races->SetOpponentsLevel(m_iLevel);
  Info().SetId("TAB_WEEKEND_OPTIONS_DESC", 0);
  return true;
}

bool CVOS_ZVTabWeekEndOptions::CancelEdit() {
  CKD_ZVTabView::CancelEdit();
  PutSwitchesBack();
  Info().SetId("TAB_WEEKEND_OPTIONS_DESC", 0);
  return true;
}
