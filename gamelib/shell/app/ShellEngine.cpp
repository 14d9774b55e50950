/*
 * Keeps the shell's one engine pointer in an atomic, so threads may set and read it without a data
 * race.
 */
#include "gamelib/shell/app/ShellEngine.h"

#include <atomic>

#include "engine/runtime/Engine.h"

namespace Shell {

namespace {
std::atomic<ORV::CEngine*> g_poEngine{nullptr};
}

void SetEngine(ORV::CEngine* engine) { g_poEngine.store(engine); }
ORV::CEngine* GetEngine() { return g_poEngine.load(); }

ORV::CThreadManager* GetThreadManager() {
  // Loaded once, so the null test and the use see the same pointer.
  ORV::CEngine* engine = g_poEngine.load();
  return engine ? &engine->GetThreadManager() : nullptr;
}

}  // namespace Shell
