/*
 * Lays the cheats out on rows, unlocked ones first, and edits their on flags through switches. The
 * constructor settles which cheat sits on which row, and the other methods rely on that order and
 * on m_iUnlocked. The flags are the stored state and the switches a working copy: PutSwitchesBack
 * loads the copy, ConfirmEdit writes it back and CancelEdit loads it again.
 */
#include "gamelib/menus/extras/CVOS_ZVTabCheats.h"

#include <cstdio>

#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZNavigationObj.h"

CVOS_ZVTabCheats::CVOS_ZVTabCheats(CKD_ZFlashFile* movie) : CKD_ZVTabView(movie) {
  // Unlocked cheats from the top in the database's order, locked ones from
  // the bottom row upwards.
  CDB_CheatList* cheats = CDB_CheatList::Instance();
  // The two ends fill towards each other and cannot overlap, since at most kRows cheats share
  // kRows rows. With five rows and cheats 1 and 3 locked, cheats 0, 2 and 4 take rows 0 to 2,
  // cheat 1 row 4 and cheat 3 row 3; missing cheats leave null rows between.
  int top = 0, bottom = kRows - 1;
  for (int i = 0; cheats && i < kRows; ++i) {
    CDB_Cheat* cheat = cheats->GetCheat(i);
    if (!cheat) continue;
    if (!cheat->m_bLocked)
      m_apRowCheats[top++] = cheat;
    else
      m_apRowCheats[bottom--] = cheat;
  }
  m_iUnlocked = top;
  for (int r = 0; r < kRows; ++r) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "BTN_option%d", r + 1);
    m_aoRows[r].SetName(name);
    m_aoRows[r].SetTextName("TXT_op_name");
    m_aoSwitches[r].SetNames("BTN_dx", "BTN_sx", "TXT_op_value");
    m_aoRows[r].Append(&m_aoSwitches[r]);
    std::snprintf(name, sizeof name, "MC_option%d", r + 1);
    m_aoClips[r].SetRow(name, &m_aoSwitches[r]);
    if (CDB_Cheat* cheat = m_apRowCheats[r]) {
      CKD_ZTextEntry text, description;
      KD_ShowDbText(text, cheat->m_oText, 0);
      KD_ShowDbText(description, cheat->m_oDescription, 0);
      m_aoRows[r].SetText(text);
      for (int state = 0; state < CKD_ZOMultiStateObject::kStates; ++state)
        m_aoRows[r].StateButton(state).SetDescription(description);
    }
    AddPlugin(&m_aoRows[r]);
    AddPlugin(&m_aoClips[r]);
    AddControl(&m_aoRows[r]);
    if (!m_apRowCheats[r] || m_apRowCheats[r]->m_bLocked) {
      m_aoRows[r].ResetStates();
      m_aoClips[r].GetInterface().SetVisible(false);
    }
  }
  PutSwitchesBack();
  if (m_iUnlocked == 0) {
    // Done after the loop, which may have reset this row and given it a locked cheat's texts; both
    // are replaced here.
    m_aoRows[0].SetState(CKD_ZOMultiStateObject::kDisabled);
    m_aoRows[0].ShowCurrent();
    m_aoRows[0].SetTextKey("EMPTY_STRING", 1);
    m_aoRows[0].SetDescriptionKey("TAB_CHEATS_DESC", 1);
  }
  Info().SetId("TAB_CHEATS_DESC", 0);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

void CVOS_ZVTabCheats::PutSwitchesBack() {
  for (int r = 0; r < kRows; ++r) {
    const bool on = m_apRowCheats[r] && m_apRowCheats[r]->m_bActive;
    m_aoSwitches[r].SetKeyRange("OFF_ON", 2, on ? 1 : 0, true, 0, 1, 1);
    // Loading the stored value is not an edit, so the changed mark is cleared.
    m_aoSwitches[r].ClearChanged();
  }
}

bool CVOS_ZVTabCheats::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (CKD_ZORowClip& clip : m_aoClips)
    if (clip.GetInterface().Bind(object)) return true;
  return false;
}

void CVOS_ZVTabCheats::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  m_aoPcButtons[kConfirm].SetActive(m_iUnlocked > 0);
}

void CVOS_ZVTabCheats::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  for (int r = 0; r < kRows; ++r)
    if (selection && m_aoRows[r].Current().GetNavigationObj() == selection) {
      Info().Assign(m_aoRows[r].Current().Description());
      return;
    }
  Info().SetId("TAB_CHEATS_DESC", 0);
}

bool CVOS_ZVTabCheats::BeginEdit() {
  // The unlocked test comes first, so the base never enters its edit state on a tab without
  // switches to change.
  if (m_iUnlocked > 0 && CKD_ZVTabView::BeginEdit()) {
    m_aoPcButtons[kBack].SetTextKey("CANCEL", 0);
    return true;
  }
  m_aoPcButtons[kExtra1].ShowPressed(false);
  return false;
}

bool CVOS_ZVTabCheats::ConfirmEdit() {
  CKD_ZVTabView::ConfirmEdit();
  for (int r = 0; r < kRows; ++r)
    if (CDB_Cheat* cheat = m_apRowCheats[r])
      if (!cheat->m_bLocked) cheat->m_bActive = m_aoSwitches[r].GetValue() != 0;
  return true;
}

bool CVOS_ZVTabCheats::CancelEdit() {
  CKD_ZVTabView::CancelEdit();
  PutSwitchesBack();
  return true;
}
