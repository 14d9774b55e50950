// CVOS_ZVCredits ("Menu\extra_credits."): the credits screen, from the
// extras (back leaves) or at the end of a championship (confirm leaves,
// and the roll starts at the top each time it opens). While it is open
// the cheat keys are listened for; any transition stops that and goes to
// the game flow.
#pragma once

#include "gamelib/menus/extras/CVOS_ZVTabCredits.h"

class CVOS_ZVCredits : public CVOS_ZVTabCredits {
 public:
  explicit CVOS_ZVCredits(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool ShowPcButtons() override;
  void OnHide() override;
  virtual bool CancelEdit() { return true; }

 private:
  static bool InChampionship();
  void ChampionshipButtons();
};
