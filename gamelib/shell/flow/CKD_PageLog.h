// CKD_PageLog: with QRB09_LOG_PAGES set, logs the menu pages that take the
// player's input whenever that set changes ("qrb2009: pages taking input:
// Menu\main_menu.mwf"; "none" between pages). A test that drives the game
// through its window, as a player, waits on these lines before it presses
// the next key.
#pragma once

#include <string>

class CKD_ZPlayer;

class CKD_PageLog {
 public:
  // Null without QRB09_LOG_PAGES.
  static CKD_PageLog* FromEnvironment();
  // Once per application frame, after the movies' frames.
  void Frame(CKD_ZPlayer* player);

 private:
  std::string m_strLast;
};
