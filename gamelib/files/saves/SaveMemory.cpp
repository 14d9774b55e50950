#include "gamelib/files/saves/SaveMemory.h"

#include "pl/memory.h"

namespace KDSave {

void* Alloc(size_t size) { return pl::AlignedMalloc(size ? size : 1, 32); }

void Free(void* block) {
  if (block) pl::AlignedFree(block);
}

}  // namespace KDSave
