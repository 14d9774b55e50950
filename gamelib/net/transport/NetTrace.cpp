/*
 * Formats each diagnostic text into a 512-byte stack buffer, cutting it at 511 characters, and
 * hands it to the installed hook.
 */
#include "gamelib/net/transport/NetTrace.h"

#include <cstdarg>
#include <cstdio>

namespace NET {
namespace {
NetTraceHook g_hook = nullptr;
}

void SetNetTraceHook(NetTraceHook hook) { g_hook = hook; }

void NetTrace(const char* format, ...) {
  if (!g_hook) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  g_hook(text);
}

}  // namespace NET
