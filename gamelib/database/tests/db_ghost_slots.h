// Shared by the ghost tests: the training-ghost slots (the database's own)
// written to their save file and read back through the saving support, in
// whatever save root the test set.
#pragma once

#include <cstdint>

#include "gamelib/database/roster/CDB_GhostStaffList.h"
#include "gamelib/files/saves/SaveHeader.h"
#include "gamelib/files/saves/SavingSupport.h"

// Slot `slot` of a type takes the data object's image; the slots go to the
// save file and are freed.
inline bool SaveGhostSlot(CDB_GhostStaffList* slots, uint16_t type, int16_t slot) {
  CVOS_SavingSupport support;
  support.UseGhostSlots(slots);
  if (!support.Init() || !support.GetFirstMemDevice()) return false;
  support.SelectSlotManager(2);
  slots->CreateSlotObjects();
  const bool ok =
      slots->SelectSlot(type, slot) != KD_NO_SLOT_TYPE && slots->SaveCurrentSlot() && support.SaveSettingsFile();
  support.ResetAll();
  return ok;
}

// The slots read again from the save file; they stay made.
inline bool ReadGhostSaveFile(CDB_GhostStaffList* slots) {
  CVOS_SavingSupport support;
  support.UseGhostSlots(slots);
  if (!support.Init() || !support.GetFirstMemDevice()) return false;
  support.SelectSlotManager(2);
  slots->CreateSlotObjects();
  return support.OpenSaveGame() == KD_SAVE_OK && support.LoadSaveGame() == KD_SAVE_OK;
}
