/*
 * Counts a module's users atomically, so records may be dropped from several threads.
 */
#include "engine/runtime/BehaviourModule.h"

#include "orv/Memory.h"

namespace ORV {

SBehaviourModule* NewModuleShare(pl::Module* module) {
  SBehaviourModule* share = GMemNew<SBehaviourModule>(gmem, __FILE__, __LINE__, __func__);
  // On failure the module stays loaded and remains the caller's.
  if (!share) return nullptr;
  share->module = module;
  share->users = 1;
  return share;
}

void AddModuleUser(SBehaviourModule* share) { __atomic_add_fetch(&share->users, 1, __ATOMIC_SEQ_CST); }

void ReleaseModuleShare(SBehaviourModule* share) {
  if (!share) return;
  // Only the call that brings the count to zero continues, so unloading happens once.
  if (__atomic_sub_fetch(&share->users, 1, __ATOMIC_SEQ_CST) != 0) return;
  pl::ModuleUnload(share->module);
  GMemDelete(gmem, share);
}

}  // namespace ORV
