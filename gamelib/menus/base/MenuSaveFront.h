// The game flow's save front end as the menu screens reach it: the game
// flow installs its CVOS_SavingSupport here when it makes it and takes it
// away before it goes. Screens opened without a game flow (tools, tests of
// single pages) find none and skip their save steps.
#pragma once

#include <cstdint>

class CVOS_SavingSupport;

void KD_SetMenuSaveFront(CVOS_SavingSupport* support);
CVOS_SavingSupport* KD_GetMenuSaveFront();

// The progression saves' slot type of that id forgets its loaded slot, so
// that the load and save page starts without a loaded weekend (type 1) or
// championship (type 2). False without a save front end or such a type.
bool KD_ForgetLoadedProgressionSlot(uint16_t slotType);
