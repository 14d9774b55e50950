// Diagnostic texts of the transport. They go to a report hook that prints
// nothing unless a hook is installed (tests may install one to watch them).
#pragma once

#include "gamelib/QrbExport.h"

namespace NET {

using NetTraceHook = void (*)(const char* text);
QRB_API void SetNetTraceHook(NetTraceHook hook);
QRB_API void NetTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace NET
