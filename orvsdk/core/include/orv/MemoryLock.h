// The locked memory registry: memory that must never be freed or resized by
// the code holding pointers into it (above all a loaded memory image, whose
// objects point at blocks inside one large buffer).
//
// Every release path asks IsMemoryLocked first and leaves a locked block
// alone; every reallocation path asks GetMemoryLockedSize how many bytes it
// may copy out of a locked block into a fresh one. The registry lives while
// any GMem token lives (MemoryManagerAddRef / MemoryManagerRelease).
#pragma once

#include <atomic>
#include <cstddef>

#include "orv/OrvExport.h"

namespace ORV {

// Answer of GetMemoryLockedSize for an address that is not locked.
constexpr unsigned kMemoryNotLocked = 0xFFFFFFFFu;

// The holder of a locked range knows the sizes of the blocks inside it.
class IMemoryLockOwner {
 public:
  // Size of the block that starts exactly at address, or kMemoryNotLocked.
  virtual unsigned GetLockedBlockSize(const void* address) const = 0;

 protected:
  ~IMemoryLockOwner() = default;
};

// Adds a block; an address already present keeps its first size.
ORV_API void MemoryLock(const void* start, unsigned size);
// Removes the block starting at address, else the range starting there.
ORV_API void MemoryUnlock(const void* address);
// Removes the blocks starting at each non-null address (ranges untouched).
ORV_API void MemoryUnlock(const void* const* addresses, unsigned count);
// Blocks plus ranges in the registry. While it is 0 (no memory image
// loaded, the usual state) IsMemoryLocked answers from this one load; a block
// locked before the pointer to it was handed over is always seen.
ORV_API extern std::atomic<unsigned> g_memoryLockEntries;
// The registry search behind IsMemoryLocked.
ORV_API bool IsMemoryLockedSearch(const void* address);
// True when address lies inside a locked range or starts a locked block.
inline bool IsMemoryLocked(const void* address) {
  if (__builtin_expect(g_memoryLockEntries.load(std::memory_order_relaxed) == 0, 1)) return false;
  return IsMemoryLockedSearch(address);
}
// Size of the locked block at address (inside a range: the owner's size for
// that exact address); kMemoryNotLocked when not locked.
ORV_API unsigned GetMemoryLockedSize(const void* address);
// Bytes from address to the end of the locked block that starts there, or
// of the locked range that holds it; 0 when the address is not locked. A
// copy out of locked memory never reads further than this, also when the
// owner of a range does not know the size of the block at the address.
ORV_API unsigned GetMemoryLockedExtent(const void* address);

// How many of wanted bytes may be copied out of the locked block at address
// into a fresh one: at most its locked size, and never past the end of the
// locked memory.
inline size_t GetMemoryLockedCopySize(const void* address, size_t wanted) {
  const unsigned locked = GetMemoryLockedSize(address);
  const unsigned extent = GetMemoryLockedExtent(address);
  if (locked < wanted) wanted = locked;
  if (extent < wanted) wanted = extent;
  return wanted;
}
ORV_API void MemoryManagerAddRef();
ORV_API void MemoryManagerRelease();

// Adds the range [start, start + size) held by owner; a start already present
// keeps its first record. The memory-image archive calls it once per loaded
// image and removes the range with MemoryUnlock(start).
ORV_API void MemoryLockRange(const IMemoryLockOwner* owner, const void* start, unsigned size);

}  // namespace ORV
