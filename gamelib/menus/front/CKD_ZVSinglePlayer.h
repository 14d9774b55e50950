// CKD_ZVSinglePlayer: the single-player menu, five entries on a menu
// scrolling page (quick race, time attack, race weekend, championship,
// challenges). Each raises its button's name, and the bottom bar's Back
// "PCBTN_BACK"; the game flow decides.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/toolkit/ZTK_ScrolledTable.h"

// The menu pages' entries: a dictionary key (column 0) and the button
// name the entry raises.
struct SKD_MenuEntry {
  const char* key;
  const char* button;
};

// Fills a menu scrolling page with its entries.
void FillMenuPage(ZTK_MenuScrollingPage& page, const SKD_MenuEntry* entries, int count);

class CKD_ZVSinglePlayer : public CVOS_ZView {
 public:
  static constexpr int kEntries = 5;
  static const SKD_MenuEntry kMenu[kEntries];

  explicit CKD_ZVSinglePlayer(CKD_ZFlashFile* movie);
  // The menu's arrows stay with the menu; everything else is the flow's.
  int OnTransition(SKD_ZTransition* transition) override { return CVOS_ZView::OnTransition(transition) == 0 ? 0 : -1; }

  ZTK_MenuScrollingPage& Menu() { return m_oMenu; }

 private:
  ZTK_MenuScrollingPage m_oMenu;
};
