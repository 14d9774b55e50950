// CKD_ZVOLGameModeSelection: the first online page after login. Four
// entries on a menu scrolling page: online quick race, online
// championship, team championship and the leaderboards. A mode entry sets
// the database's game mode, resets the online championship with its team
// flag and moves on to the action menu ("GOTO_ACTION_SEL"); the
// leaderboard entry raises "GOTO_LEADERB".
#pragma once

#include "gamelib/menus/toolkit/ZTK_ScrolledTable.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"

class CKD_ZVOLGameModeSelection : public CKD_ZVOLBaseView {
 public:
  struct SEntry {
    const char* button;
    uint16_t column;  // of "OL_GAME_MODES"
    int32_t mode;     // -1: the leaderboards
    bool team;
  };
  static constexpr int kEntries = 4;
  static const SEntry kEntriesTable[kEntries];

  explicit CKD_ZVOLGameModeSelection(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  int OnTransition(SKD_ZTransition* transition) override;
  void SelectMode(int32_t mode, bool team);

  ZTK_MenuScrollingPage& Menu() { return m_oMenu; }

 private:
  ZTK_MenuScrollingPage m_oMenu;
};
