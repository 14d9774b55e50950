#include "gamelib/files/saves/SaveMemory.h"

#include "gamelib/files/FilesCommon.h"

namespace KDSave {

// The save layer draws on the file layer's memory seam, in 32-byte aligned
// blocks.
void* Alloc(size_t size) { return GameFiles::AllocAligned(size, 32); }
void Free(void* block) { GameFiles::FreeAligned(block); }

}  // namespace KDSave
