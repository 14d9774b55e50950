// Aligned heap blocks and the environment.
//
// The block is carved out of a plain malloc block; a small header right
// before the aligned address keeps the raw address, the size and the
// alignment, which realloc needs and POSIX does not remember for us.
#include "pl/memory.h"
#include "pl/environment.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pl {

namespace {

struct BlockHeader {
  void* raw;
  size_t size;
  size_t alignment;
};

BlockHeader* HeaderOf(const void* block) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(BlockHeader));
}

}  // namespace

void* AlignedMalloc(size_t size, size_t alignment) {
  if (alignment < alignof(BlockHeader)) alignment = alignof(BlockHeader);
  if ((alignment & (alignment - 1)) != 0) return nullptr;  // not a power of two
  size_t extra = sizeof(BlockHeader) + alignment - 1;
  if (size > SIZE_MAX - extra) return nullptr;
  void* raw = std::malloc(size + extra);
  if (!raw) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(BlockHeader);
  uintptr_t aligned = (start + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
  void* block = reinterpret_cast<void*>(aligned);
  BlockHeader* header = HeaderOf(block);
  header->raw = raw;
  header->size = size;
  header->alignment = alignment;
  return block;
}

void* AlignedRealloc(void* block, size_t size, size_t alignment) {
  if (!block) return AlignedMalloc(size, alignment);
  if (size == 0) {
    AlignedFree(block);
    return nullptr;
  }
  size_t oldSize = HeaderOf(block)->size;
  void* fresh = AlignedMalloc(size, alignment);
  if (!fresh) return nullptr;  // the old block stays valid
  std::memcpy(fresh, block, oldSize < size ? oldSize : size);
  AlignedFree(block);
  return fresh;
}

void AlignedFree(void* block) {
  if (block) std::free(HeaderOf(block)->raw);
}

size_t AlignedSize(const void* block) { return block ? HeaderOf(block)->size : 0; }

bool GetEnv(const char* name, char* buffer, size_t capacity, size_t* length) {
  const char* value = name ? std::getenv(name) : nullptr;
  if (!value) {
    if (length) *length = 0;
    if (buffer && capacity) buffer[0] = '\0';
    return false;
  }
  size_t n = std::strlen(value);
  if (length) *length = n;
  if (!buffer || n >= capacity) {
    if (buffer && capacity) buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, value, n + 1);
  return true;
}

bool SetEnv(const char* name, const char* value) {
  if (!name || !name[0] || std::strchr(name, '=')) return false;
  return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

}  // namespace pl
