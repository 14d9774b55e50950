#include "gamelib/files/saves/SaveMemory.h"

#include "orv/Memory.h"

namespace KDSave {

void* Alloc(size_t size) {
  ORV::IAllocator* allocator = ORV::IAllocator::Instance();
  if (!allocator) return nullptr;
  return allocator->MemAlign(size ? size : 1, 32, __FILE__, __LINE__, "KDSave::Alloc", ORV::eAllocType_Untyped);
}

void Free(void* block) {
  if (!block || ORV::IsMemoryLocked(block)) return;
  if (ORV::IAllocator* allocator = ORV::IAllocator::Instance())
    allocator->MemAlignFree(block, __FILE__, __LINE__, "KDSave::Free", ORV::eAllocType_Untyped);
}

}  // namespace KDSave
