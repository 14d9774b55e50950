/*
 * Holds the one shared pointer to the save front end and uses it to make a progression slot type
 * forget its loaded slot.
 */
#include "gamelib/menus/base/MenuSaveFront.h"

#include <atomic>

#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/files/saves/SlotMng.h"

namespace {
std::atomic<CVOS_SavingSupport*> g_poMenuSaveFront{nullptr};
}  // namespace

void KD_SetMenuSaveFront(CVOS_SavingSupport* support) { g_poMenuSaveFront.store(support); }
CVOS_SavingSupport* KD_GetMenuSaveFront() { return g_poMenuSaveFront.load(); }

bool KD_ForgetLoadedProgressionSlot(uint16_t slotType) {
  // Read once, so the null test and the use see the same pointer even if another is stored
  // meanwhile.
  CVOS_SavingSupport* support = KD_GetMenuSaveFront();
  // The first manager: the settings and progression saves.
  CKD_SlotMng* slots = support ? support->GetSlotManager(1) : nullptr;
  if (!slots || slots->FindType(slotType) == KD_NO_SLOT_TYPE) return false;
  slots->ForgetLoadedSlot(slotType);
  return true;
}
