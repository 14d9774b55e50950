// The system's random source, for every value a peer must not guess:
// challenges, cookies, session and connection ids, keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pl/export.h"

namespace pl {

// Fills the buffer from the kernel's random source; false only when the
// source failed (the buffer is then zeroed, never left half filled).
PL_API bool RandomBytes(void* buffer, size_t length);

// One random 32-bit word; 0 when the source failed.
PL_API uint32_t RandomU32();

}  // namespace pl
