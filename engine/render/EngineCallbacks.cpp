#include "engine/render/EngineCallbacks.h"

#include <atomic>

namespace ORV {

namespace {

// Written during start-up and by the application later (its window hook),
// read by the frame on both threads: each word is atomic so a replacement is
// never seen half-written.
struct SCallbackEntry {
  std::atomic<void*> function{nullptr};
  std::atomic<void*> context{nullptr};
};
SCallbackEntry g_callbacks[eEngineCallback_Count];

bool InRange(eEngineCallback id) { return id >= 0 && id < eEngineCallback_Count; }

}  // namespace

bool GetEngineCallback(eEngineCallback id, void** function, void** context) {
  if (!InRange(id)) return false;
  if (function) *function = g_callbacks[id].function.load();
  if (context) *context = g_callbacks[id].context.load();
  return true;
}

bool SetEngineCallback(eEngineCallback id, void* function, void* context) {
  if (!InRange(id)) return false;
  g_callbacks[id].function = function;
  g_callbacks[id].context = context;
  return true;
}

void ResetEngineCallbacks() {
  for (SCallbackEntry& e : g_callbacks) {
    e.function = nullptr;
    e.context = nullptr;
  }
}

void ReleaseEngineCallbacksOf(const void* context) {
  for (SCallbackEntry& e : g_callbacks) {
    if (e.context.load() != context) continue;
    e.function = nullptr;
    e.context = nullptr;
  }
}

}  // namespace ORV
