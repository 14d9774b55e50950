/*
 * Compares the transition with the confirm button's interface; a null one is refused.
 */
#include "gamelib/menus/front/CVOS_ZVLoadingToRace.h"

#include "libs/plyxplayer/ZTransition.h"

int CVOS_ZVLoadingToRace::OnTransition(SKD_ZTransition* transition) {
  if (transition && transition->IsForInterface(&m_aoPcButtons[kConfirm])) return -1;
  return 0;
}
