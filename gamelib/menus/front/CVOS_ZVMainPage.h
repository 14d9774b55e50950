// CVOS_ZVMainPage: the main menu, four entries on a menu scrolling page
// (single player, multiplayer, options, extras) that starts on the entry
// last chosen there. Every event goes to the game flow, the bottom bar's
// Back "PCBTN_BACK" too. The pit-box scene behind it and the menu music
// are brought in step through the front services when the page is made.
//
// "BTN_multip" shows the online login overlay (the search page over the
// menu while the login runs) and the login's answers hide it again. While
// it is up the menu's navigation is locked, so the page itself raises the
// labels the game flow hands it (the login's answers).
#pragma once

#include <cstdint>

#include "gamelib/menus/front/CKD_ZOverlayPage.h"
#include "gamelib/menus/front/CKD_ZVSinglePlayer.h"

class CVOS_ZVMainPage : public CVOS_ZView {
 public:
  static constexpr int kEntries = 4;
  static const SKD_MenuEntry kMenu[kEntries];

  static constexpr const char* kLoginOverlay = "Menu\\mp_load_search.mwf";

  explicit CVOS_ZVMainPage(CKD_ZFlashFile* movie);
  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  int OnTransition(SKD_ZTransition* transition) override;

  ZTK_MenuScrollingPage& Menu() { return m_oMenu; }
  CKD_ZOverlayPage& LoginOverlay() { return m_oLogin; }
  // The entry the next main menu starts on (0 at start-up).
  static uint16_t GetRememberedEntry();
  static void SetRememberedEntry(uint16_t entry);

 private:
  ZTK_MenuScrollingPage m_oMenu;
  CKD_ZOverlayPage m_oLogin;
};
