// The code the program ends with, kept for the whole process: the game
// module sets it when it cannot start, and the launcher returns it once
// the main loop is over. 0 until someone sets another.
#pragma once

#include <cstdint>

#include "pl/export.h"

namespace pl {

PL_API void SetExitCode(int32_t code);
PL_API int32_t GetExitCode();

}  // namespace pl
