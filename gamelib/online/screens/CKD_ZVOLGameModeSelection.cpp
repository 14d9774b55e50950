/*
 * Turns a press on one of the menu's buttons into a choice of game mode or a jump to the
 * leaderboards. One table drives both halves: the constructor fills the menu from its rows, and
 * OnTransition finds the pressed row again by button name.
 */
#include "gamelib/online/screens/CKD_ZVOLGameModeSelection.h"

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

// The two championship rows share mode 11 and differ only in the flag handed to Reset; the row
// with mode -1 does not go through SelectMode.
const CKD_ZVOLGameModeSelection::SEntry CKD_ZVOLGameModeSelection::kEntriesTable[kEntries] = {
    {"BTN_qrace", 0, 10, false},
    {"BTN_champ", 1, 11, false},
    {"BTN_team_champ", 2, 11, true},
    {"BTN_leader_board", 3, -1, false},
};

CKD_ZVOLGameModeSelection::CKD_ZVOLGameModeSelection(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLBaseView(movie, manager) {
  ZTK_TextfieldMapListModel items;
  for (int k = 0; k < kEntries; ++k) {
    items.GetEntry(static_cast<uint8_t>(k)).SetId("OL_GAME_MODES", kEntriesTable[k].column);
    m_oMenu.SetTransition(static_cast<uint8_t>(k), kEntriesTable[k].button);
  }
  m_oMenu.SetItems(items);
  AddPlugin(&m_oMenu);
  // "PCBTN_BACK" leaves online play through the autosave: the button (and
  // the back key, which presses it) must answer.
  PcButton(kBack).SetEnabled(true);
}

int CKD_ZVOLGameModeSelection::OnTransition(SKD_ZTransition* transition) {
  const int answer = CKD_ZVOLBaseView::OnTransition(transition);
  if (!transition) return answer;
  for (const SEntry& e : kEntriesTable) {
    if (!ZEqualNoCase(transition->name, e.button)) continue;
    if (e.mode < 0)
      RaiseTransition("GOTO_LEADERB");
    else
      SelectMode(e.mode, e.team);
    break;
  }
  return transition->answer;
}

void CKD_ZVOLGameModeSelection::SelectMode(int32_t mode, bool team) {
  // The mode and the championship's state are set before the transition is raised, so whatever it
  // opens finds them ready.
  OnlineMenuDb::SetGameMode(mode);
  if (CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship()) champ->Reset(team);
  RaiseTransition("GOTO_ACTION_SEL");
}
