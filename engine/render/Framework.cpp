// The running engine's window framework, for PostWindowMessage.
#include "engine/render/Framework.h"

#include <atomic>

namespace ORV {

namespace {

std::atomic<IWindowFramework*> g_activeFramework{nullptr};

}  // namespace

IWindowFramework::~IWindowFramework() {}

void SetActiveWindowFramework(IWindowFramework* framework) { g_activeFramework = framework; }

void ReleaseActiveWindowFramework(IWindowFramework* framework) {
  if (!framework) return;
  // Clears the pointer in one atomic step, so a framework made active meanwhile by another thread
  // is kept. On a mismatch the current pointer is written to the local parameter, which is not
  // used again.
  g_activeFramework.compare_exchange_strong(framework, nullptr);
}

bool PostWindowMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Loaded once, so the null test and the call use the same pointer.
  IWindowFramework* framework = g_activeFramework.load();
  return framework && framework->PostMessage(window, message, wParam, lParam);
}

}  // namespace ORV
