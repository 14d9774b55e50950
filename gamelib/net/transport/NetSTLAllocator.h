// Standard-container allocator over the networking pool, and the pooled
// containers of the networking code.
//
// allocate throws std::bad_alloc when the pool is exhausted (the standard
// containers need that to stay consistent); the transport catches it at
// the operation that allocated and fails that operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <new>
#include <vector>

#include "gamelib/net/transport/NetMemoryManager.h"

namespace NET {

template <class T, class M = NetMemoryManager>
class NetSTLAllocator {
 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using propagate_on_container_move_assignment = std::true_type;
  using is_always_equal = std::true_type;
  template <class U>
  struct rebind {
    using other = NetSTLAllocator<U, M>;
  };

  NetSTLAllocator() noexcept = default;
  template <class U>
  NetSTLAllocator(const NetSTLAllocator<U, M>&) noexcept {}

  T* allocate(size_t n) {
    if (n == 0) return nullptr;
    if (n > max_size()) throw std::bad_alloc();
    void* p = M::NetMalloc(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept { M::NetFree(p); }
  size_t max_size() const noexcept { return 4294967295u / sizeof(T); }

  template <class U>
  bool operator==(const NetSTLAllocator<U, M>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const NetSTLAllocator<U, M>&) const noexcept {
    return false;
  }
};

template <class T>
using NetVector = std::vector<T, NetSTLAllocator<T>>;
template <class T>
using NetDeque = std::deque<T, NetSTLAllocator<T>>;
template <class T>
using NetList = std::list<T, NetSTLAllocator<T>>;
template <class K, class V, class C = std::less<K>>
using NetMap = std::map<K, V, C, NetSTLAllocator<std::pair<const K, V>>>;

}  // namespace NET
