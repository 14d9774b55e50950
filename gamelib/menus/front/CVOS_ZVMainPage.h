// CVOS_ZVMainPage: the main menu, four entries on a menu scrolling page
// (single player, multiplayer, options, extras) that starts on the entry
// last chosen there. Every event goes to the game flow, the bottom bar's
// Back "PCBTN_BACK" too. The pit-box scene behind it and the menu music
// are brought in step through the front services when the page is made.
//
// The online login overlay (the search page shown over the menu while the
// login runs) comes with the online screens; until then "BTN_multip" goes
// to the game flow, whose login check answers at once.
#pragma once

#include <cstdint>

#include "gamelib/menus/front/CKD_ZVSinglePlayer.h"

class CVOS_ZVMainPage : public CVOS_ZView {
 public:
  static constexpr int kEntries = 4;
  static const SKD_MenuEntry kMenu[kEntries];

  explicit CVOS_ZVMainPage(CKD_ZFlashFile* movie);
  int OnTransition(SKD_ZTransition* transition) override;

  ZTK_MenuScrollingPage& Menu() { return m_oMenu; }
  // The entry the next main menu starts on (0 at start-up).
  static uint16_t GetRememberedEntry();
  static void SetRememberedEntry(uint16_t entry);

 private:
  ZTK_MenuScrollingPage m_oMenu;
};
