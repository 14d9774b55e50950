// The manager registry: 13 process-wide slots through which the records of
// one list reach the other lists. Each manager writes its slot when it is
// constructed and clears it when it is destroyed (while it still holds it).
#pragma once

namespace DB {

enum EManagerSlot {
  SLOT_CHAMPIONSHIP_EVENTS = 0,
  SLOT_STAFF_GHOSTS = 1,
  SLOT_TEAMS = 2,
  SLOT_OPTIONS = 3,
  SLOT_ADVICE_CATEGORIES = 4,
  SLOT_BIKES = 5,
  SLOT_CHEATS = 6,
  SLOT_CHALLENGES = 7,
  SLOT_BIKE_SETTINGS = 8,
  SLOT_VIRTUAL_SHOP = 9,
  SLOT_AWARDS = 10,
  SLOT_TRACKS = 11,
  SLOT_RACE_SELECTION = 12,
  MANAGER_SLOTS = 13,
};

void* GetManager(EManagerSlot slot);
void RegisterManager(EManagerSlot slot, void* manager);
// Clears the slot when it still names manager.
void UnregisterManager(EManagerSlot slot, void* manager);

}  // namespace DB
