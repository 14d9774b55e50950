#include "pl/exit_code.h"

#include <atomic>

namespace pl {

namespace {
// Set on the engine's update thread, read on the main thread.
std::atomic<int32_t> g_iExitCode{0};
}  // namespace

void SetExitCode(int32_t code) { g_iExitCode.store(code); }

int32_t GetExitCode() { return g_iExitCode.load(); }

}  // namespace pl
