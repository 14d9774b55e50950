#include "gamelib/net/transport/NetMemoryManager.h"

#include <cstdlib>
#include <cstring>

#include "gamelib/net/transport/NetTlsf.h"
#include "gamelib/net/transport/NetTrace.h"
#include "orv/Memory.h"
#include "orv/MemoryLock.h"

namespace NET {

void* NetMemoryManager::s_netMemoryPool = nullptr;
const NetNewTag NetMemoryManager::s_netNew{};

namespace {

void* g_block = nullptr;  // the block as the allocator gave it
size_t g_poolSize = 0;
bool g_exitRegistered = false;
// Keeps the engine allocator alive until after the pool is given back at exit.
ORV::GMem g_allocatorToken;

// The one block of the pool and its return, through the engine allocator;
// locked memory is never handed back.
void* AllocPoolBlock(size_t size) {
  ORV::IAllocator* allocator = ORV::IAllocator::Instance();
  return allocator ? allocator->Alloc(size, "", 0, "", ORV::eAllocType_Untyped) : nullptr;
}
bool IsBlockLocked(void* block) { return ORV::IsMemoryLocked(block); }
void FreePoolBlock(void* block) {
  if (ORV::IAllocator* allocator = ORV::IAllocator::Instance()) {
    allocator->Dealloc(block, "", 0, "", ORV::eAllocType_Untyped);
  }
}

void DestroyAtExit() { NetMemoryManager::DestroyMemoryPool(); }

}  // namespace

bool NetMemoryManager::InitMemoryPool(size_t size) {
  if (s_netMemoryPool) {
    NetTrace("Memory pool already allocated.. Skip that one");
    return false;
  }
  void* block = size >= Tlsf::kMinPoolSize ? AllocPoolBlock(size) : nullptr;
  if (block) {
    std::memset(block, 0, size < 512 ? size : 512);
    if (!Tlsf::Init(block, size)) {
      FreePoolBlock(block);
      block = nullptr;
    }
  }
  if (!block) {
    NetTrace("Failed to create memory pool of size %d\n", static_cast<int>(size));
    return false;
  }
  g_block = block;
  g_poolSize = size;
  s_netMemoryPool = block;
  if (!g_exitRegistered) {
    g_exitRegistered = true;
    std::atexit(DestroyAtExit);
  }
  return true;
}

void NetMemoryManager::DestroyMemoryPool() {
  if (!s_netMemoryPool) return;
  Tlsf::Destroy(s_netMemoryPool);
  if (!IsBlockLocked(g_block)) FreePoolBlock(g_block);
  g_block = nullptr;
  g_poolSize = 0;
  s_netMemoryPool = nullptr;
}

size_t NetMemoryManager::GetPoolSize() { return s_netMemoryPool ? g_poolSize : 0; }

size_t NetMemoryManager::GetUsedSize() { return s_netMemoryPool ? Tlsf::UsedSize(s_netMemoryPool) : 0; }

void* NetMemoryManager::NetMalloc(size_t size) {
  if (!s_netMemoryPool || size == 0) return nullptr;
  return Tlsf::Malloc(s_netMemoryPool, size);
}

void NetMemoryManager::NetFree(void* ptr) {
  // Frees after the pool is gone (objects released at process exit) are ignored.
  if (!ptr || !s_netMemoryPool) return;
  Tlsf::Free(s_netMemoryPool, ptr);
}

void* NetMemoryManager::NetRealloc(void* ptr, size_t size) {
  if (!s_netMemoryPool) return nullptr;
  return Tlsf::Realloc(s_netMemoryPool, ptr, size);
}

void* NetMemoryManager::NetCalloc(size_t count, size_t size) {
  if (count == 0 || size == 0 || count > SIZE_MAX / size) return nullptr;
  void* p = NetMalloc(count * size);
  if (p) std::memset(p, 0, count * size);
  return p;
}

}  // namespace NET
