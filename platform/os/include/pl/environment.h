// Changing the process's environment, for the process's own libraries:
// a capture tool picks the audio driver that way before audio starts.
// Reading it is GetEnv (pl/memory.h).
#pragma once

#include "pl/export.h"

namespace pl {

// Sets (replacing) the variable, or removes it when value is null; false
// for an empty name or one holding '='.
PL_API bool SetEnv(const char* name, const char* value);

}  // namespace pl
