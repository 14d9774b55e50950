// CVOS_ZVLoadingToRace: the page between the menus and a race's loading.
// It has nothing of its own: it passes the confirm button's press on to
// the game flow and refuses every other event of its movie.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CVOS_ZVLoadingToRace : public CVOS_ZView {
 public:
  explicit CVOS_ZVLoadingToRace(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {}
  int OnTransition(SKD_ZTransition* transition) override;
};
