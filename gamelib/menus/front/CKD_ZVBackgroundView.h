// CKD_ZVBackgroundView: the view of the background pages (the dialog
// background "Menu\sfondo_dialog.", the "Menu\background_" pages and the
// online background). It is the screen base with nothing to answer: it
// binds what the base binds and leaves every event to the game flow.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CKD_ZVBackgroundView : public CVOS_ZView {
 public:
  explicit CKD_ZVBackgroundView(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {}
  bool IsBackground() const { return m_bBackground; }

 private:
  bool m_bBackground = true;
};
