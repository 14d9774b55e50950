// ORV::SBehaviourModule: a loaded behaviour plug-in module shared by the
// behaviour records made from it, counted by its users and unloaded when
// the last one lets go.
#pragma once

#include <cstdint>

#include "pl/module.h"

namespace ORV {

struct SBehaviourModule {
  pl::Module* module;
  int32_t users;  // behaviour records (and holds) using the module
};

// A share of a freshly loaded module with one user; null when out of memory.
SBehaviourModule* NewModuleShare(pl::Module* module);
// Adds a user to a share.
void AddModuleUser(SBehaviourModule* share);
// Drops one user; the last unloads the module. A null share is ignored.
void ReleaseModuleShare(SBehaviourModule* share);

}  // namespace ORV
