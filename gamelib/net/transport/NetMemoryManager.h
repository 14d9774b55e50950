// The networking memory pool: every dynamic allocation of the networking
// code comes from one fixed block taken from the engine allocator, so that
// online play has a bounded, measurable footprint. An exhausted pool
// answers null; the transport checks for it and fails the operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "gamelib/QrbExport.h"

namespace NET {

// Tag that selects the pool in a placement new: new (NetMemoryManager::s_netNew) T(...).
struct NetNewTag {};

class QRB_API NetMemoryManager {
 public:
  static constexpr size_t DEFAULT_POOL_SIZE = 2097152;  // 2 MiB

  // False when a pool exists already or the block cannot be had or is
  // below the minimum pool size.
  static bool InitMemoryPool(size_t size);
  static void DestroyMemoryPool();
  static bool IsInitialized() { return s_netMemoryPool != nullptr; }
  static size_t GetUsedSize();
  static size_t GetPoolSize();

  static void* NetMalloc(size_t size);
  static void NetFree(void* ptr);
  static void* NetRealloc(void* ptr, size_t size);
  static void* NetCalloc(size_t count, size_t size);

  static void* s_netMemoryPool;
  static const NetNewTag s_netNew;
};

inline void* NetMalloc(size_t size) { return NetMemoryManager::NetMalloc(size); }
inline void NetFree(void* ptr) { NetMemoryManager::NetFree(ptr); }
inline void* NetRealloc(void* ptr, size_t size) { return NetMemoryManager::NetRealloc(ptr, size); }
inline void* NetCalloc(size_t count, size_t size) { return NetMemoryManager::NetCalloc(count, size); }

// An object in the pool, or null when the pool cannot hold it (or the
// pooled containers it builds).
template <class T, class... Args>
T* NetNew(Args&&... args) {
  void* p = NetMalloc(sizeof(T));
  if (!p) return nullptr;
  try {
    return ::new (p) T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    NetFree(p);
    return nullptr;
  } catch (...) {
    NetFree(p);
    throw;
  }
}

template <class T>
void NetDelete(T* p) {
  if (!p) return;
  void* block;
  if constexpr (std::is_polymorphic_v<T>) {
    block = const_cast<void*>(dynamic_cast<const void*>(p));  // the most derived object's start
  } else {
    block = const_cast<void*>(static_cast<const void*>(p));
  }
  p->~T();
  NetFree(block);
}

}  // namespace NET

// Placement form selected by the pool tag; null when the pool is exhausted
// (the expression then constructs nothing).
inline void* operator new(size_t size, const NET::NetNewTag&) noexcept { return NET::NetMalloc(size); }
inline void operator delete(void* p, const NET::NetNewTag&) noexcept { NET::NetFree(p); }
