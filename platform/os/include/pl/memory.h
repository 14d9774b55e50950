// Aligned heap blocks. The block remembers its size and alignment, so it
// can be reallocated (keeping contents and alignment) and freed by address.
#pragma once

#include <cstddef>

#include "pl/export.h"

namespace pl {

PL_API void* AlignedMalloc(size_t size, size_t alignment);
// A null block takes a fresh one; size 0 frees the block and answers null.
PL_API void* AlignedRealloc(void* block, size_t size, size_t alignment);
PL_API void AlignedFree(void* block);
PL_API size_t AlignedSize(const void* block);

// Environment: true with the value copied (zero-terminated) when the
// variable is set and fits; *length gets the value's length either way.
PL_API bool GetEnv(const char* name, char* buffer, size_t capacity, size_t* length);

}  // namespace pl
