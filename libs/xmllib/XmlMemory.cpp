/*
 * Forwards aligned allocation and release to the engine, passing this wrapper's own file and line.
 */
#include "libs/xmllib/XmlMemory.h"

#include "orv/Memory.h"

namespace XmlLib {

void* AllocAligned(size_t size, size_t alignment) {
  return ORV::GMemAlignedAlloc(size, alignment, __FILE__, __LINE__, __func__);
}

void FreeAligned(void* block) { ORV::GMemAlignedFree(block, __FILE__, __LINE__, __func__); }

}  // namespace XmlLib
