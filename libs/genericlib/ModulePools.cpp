#include "libs/genericlib/ModulePools.h"

#include "libs/genericlib/SKD_FSMTransition.h"
#include "libs/genericlib/GenericReport.h"

namespace GenericLib {

namespace {

// Plain storage, zero before any constructor runs: a pool asked for during
// another file's static initialisation is made then, and a list given back
// after unload meets an empty pool instead of a destroyed object.
SKD_ListPool<SKD_FSMTransition> g_transitions;
SKD_ListPool<CFSMState*> g_states;
SKD_ListPool<IObject*> g_listeners;
bool g_bMade = false;
bool g_bUnloaded = false;

void MakePools() {
  if (g_bMade || g_bUnloaded) return;
  g_bMade = true;
  if (!g_transitions.Create(kTransitionLists, kTransitionNodes) || !g_states.Create(kStateLists, kStateNodes) ||
      !g_listeners.Create(kListenerLists, kListenerNodes))
    Report("GenericLib", "Out of memory! (list pools)");
}

// Gives the pools back when the library unloads, after every object made
// later (and so destroyed earlier) let go of its lists; holds the allocator
// alive until then.
struct SPoolLifetime {
  ORV::GMem m_oToken;
  ~SPoolLifetime() {
    g_transitions.Destroy();
    g_states.Destroy();
    g_listeners.Destroy();
    g_bUnloaded = true;
  }
} g_oPoolLifetime;

}  // namespace

void CreateModulePools() { MakePools(); }

bool AreModulePoolsMade() { return g_bMade && !g_bUnloaded; }

SKD_ListPool<SKD_FSMTransition>* GetTransitionPool() {
  MakePools();
  return &g_transitions;
}

SKD_ListPool<CFSMState*>* GetStateListPool() {
  MakePools();
  return &g_states;
}

SKD_ListPool<IObject*>* GetListenerPool() {
  MakePools();
  return &g_listeners;
}

}  // namespace GenericLib
