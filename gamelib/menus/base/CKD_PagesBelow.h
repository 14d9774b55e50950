// CKD_PagesBelow: the player's other movies while a page stands over them.
// Hold keeps what each had and applies the views-state flags asked for
// (input off, navigation locked, hidden); Give puts each back as it was.
// Giving without holding, or twice, does nothing.
#pragma once

#include "libs/plyxplayer/ZViewsState.h"

class CKD_ZFlashFile;

class CKD_PagesBelow {
 public:
  void Hold(CKD_ZFlashFile* page, int flags);
  void Give(CKD_ZFlashFile* page);
  bool IsHeld() const { return m_bHeld; }

 private:
  CKD_ZViewsState m_oViews;
  bool m_bHeld = false;
};
