// Memory of the XML layer: image buffers, element pool blocks and metadata
// records come from the engine's allocator in aligned blocks (MemAlign and
// MemAlignFree). Null when memory is short; null and locked blocks are never
// freed.
#pragma once

#include <cstddef>

namespace XmlLib {

void* AllocAligned(size_t size, size_t alignment);
void FreeAligned(void* block);

}  // namespace XmlLib
