// Two-level segregated fit allocator over one caller-owned memory block.
//
// Blocks are addressed by 32-bit offsets from the pool start, so a block
// header stays 8 bytes (previous physical block, size with two flag bits)
// and a pool is limited to below 2^30 bytes. Requests are raised to a
// multiple of 8 (at least 8); allocation and free run in constant time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NET {
namespace Tlsf {

constexpr uint32_t kSignature = 0x2A59FA59u;
constexpr size_t kMinPoolSize = 3308;
constexpr size_t kBlockHeader = 8;
constexpr size_t kMaxBlock = (size_t(1) << 30) - 1;

// Formats size bytes at pool (8-byte aligned) as an empty pool.
bool Init(void* pool, size_t size);
// Clears the signature; the memory then no longer reads as a pool.
void Destroy(void* pool);
bool IsPool(const void* pool);

void* Malloc(void* pool, size_t size);
void Free(void* pool, void* ptr);
void* Realloc(void* pool, void* ptr, size_t size);
// Bytes in use: the pool's own overhead plus every used block and its header.
size_t UsedSize(const void* pool);
// Usable size of an allocated block (its request rounded up, or more).
size_t BlockSize(const void* pool, const void* ptr);
// True when ptr lies inside the pool's memory.
bool Contains(const void* pool, const void* ptr);
// Largest block that a request could be served from right now.
size_t LargestFree(const void* pool);
// Walks every block and checks links, flags and the free lists; for tests.
bool Check(const void* pool);

}  // namespace Tlsf
}  // namespace NET
