/*
 * Keeps one untyped pointer per slot without owning it: bad slots read as null and are ignored on
 * writes, and a later registration replaces the earlier one.
 */
#include "gamelib/database/master/DBRegistry.h"

namespace DB {
namespace {
void* g_apoManagers[MANAGER_SLOTS] = {};
}

void* GetManager(EManagerSlot slot) { return slot >= 0 && slot < MANAGER_SLOTS ? g_apoManagers[slot] : nullptr; }

void RegisterManager(EManagerSlot slot, void* manager) {
  if (slot >= 0 && slot < MANAGER_SLOTS) g_apoManagers[slot] = manager;
}

void UnregisterManager(EManagerSlot slot, void* manager) {
  if (slot >= 0 && slot < MANAGER_SLOTS && g_apoManagers[slot] == manager) g_apoManagers[slot] = nullptr;
}

}  // namespace DB
