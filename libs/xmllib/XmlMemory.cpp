#include "libs/xmllib/XmlMemory.h"

#include "orv/Memory.h"

namespace XmlLib {

void* AllocAligned(size_t size, size_t alignment) {
  ORV::IAllocator* allocator = ORV::IAllocator::Instance();
  return allocator ? allocator->MemAlign(size ? size : 1, alignment, __FILE__, __LINE__, __func__,
                                         ORV::eAllocType_Untyped)
                   : nullptr;
}

void FreeAligned(void* block) {
  if (!block || ORV::IsMemoryLocked(block)) return;
  if (ORV::IAllocator* allocator = ORV::IAllocator::Instance())
    allocator->MemAlignFree(block, __FILE__, __LINE__, __func__, ORV::eAllocType_Untyped);
}

}  // namespace XmlLib
