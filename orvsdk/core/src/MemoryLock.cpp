// The locked memory registry. Its object and map nodes come from the C heap,
// never from the engine allocator, which itself asks the registry before
// every release.
#include "orv/MemoryLock.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <new>

#include "pl/thread.h"

namespace ORV {

namespace {

// A stateless allocator over malloc and free that lets the registry's maps keep their nodes out of
// the engine allocator.
template <class T>
struct MallocAllocator {
  using value_type = T;
  MallocAllocator() noexcept = default;
  // std::map rebinds the allocator to its internal node type, which needs this conversion from
  // another element type.
  template <class U>
  MallocAllocator(const MallocAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    void* p = std::malloc(n * sizeof(T));
    // Standard containers expect allocate to throw on failure and would use a returned null as a
    // node.
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }
  // Any two instances are equal because free accepts a block whichever instance obtained it.
  template <class U>
  bool operator==(const MallocAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const MallocAllocator<U>&) const noexcept { return false; }
};

// One locked address range, half open: start is inside, end is not. A range without an owner still
// counts as locked, but LockedSize has nobody to ask and reports kMemoryNotLocked.
struct RangeRecord {
  const IMemoryLockOwner* owner;
  const char* start;
  const char* end;  // one past the last byte
  unsigned size;
};

using Address = const char*;
// std::less gives a total order even for pointers into unrelated blocks, which the built-in < does
// not promise.
template <class V>
using AddressMap = std::map<Address, V, std::less<Address>, MallocAllocator<std::pair<const Address, V>>>;

}  // namespace

// The number of entries in both maps together. constinit rules out dynamic initialisation, so
// static constructors that run early can already read it.
constinit std::atomic<unsigned> g_memoryLockEntries{0};

namespace {

// Holds single blocks, matched by their exact start address, and ranges, matched by any address
// inside them. Changes to the maps and searches in them happen under m_lock.
class CMemoryLockRegistry {
 public:
  // Returns the pointer by reference so that MemoryManagerRelease can null it. The initialiser
  // runs once, so a registry that has been destroyed is not created again.
  static CMemoryLockRegistry*& Instance() {
    static CMemoryLockRegistry* s_registry = Create();
    return s_registry;
  }

  void Lock(Address start, unsigned size) {
    Guard guard(*this);
    // emplace keeps an existing entry: locking the same start twice leaves the first size in place
    // and counts once, so a single Unlock releases it.
    if (m_blocks.emplace(start, size).second) AddEntries(1);
  }

  void LockRange(const IMemoryLockOwner* owner, Address start, unsigned size) {
    Guard guard(*this);
    if (m_ranges.emplace(start, RangeRecord{owner, start, start + size, size}).second) AddEntries(1);
  }

  void Unlock(Address address) {
    Guard guard(*this);
    // Removes at most one entry per call. When an address is both a block and the start of a
    // range, the first call removes the block and a second one the range. An address in the middle
    // of a range removes nothing.
    if (m_blocks.erase(address) || m_ranges.erase(address)) AddEntries(-1);
  }

  // Takes the lock once for the whole batch. Null entries and unknown addresses are skipped, and
  // ranges are left alone.
  void UnlockBlocks(const void* const* addresses, unsigned count) {
    if (!addresses || !count) return;
    Guard guard(*this);
    for (unsigned i = 0; i < count; ++i)
      if (addresses[i] && m_blocks.erase(static_cast<Address>(addresses[i]))) AddEntries(-1);
  }

  bool IsLocked(Address address) {
    if (Empty()) return false;
    Guard guard(*this);
    // Checked again because another thread may have unlocked the last entry between Empty() and
    // the lock.
    if (m_blocks.empty() && m_ranges.empty()) return false;
    if (FindRange(address)) return true;
    return m_blocks.count(address) != 0;
  }

  unsigned LockedSize(Address address) {
    if (Empty()) return kMemoryNotLocked;
    Guard guard(*this);
    // A range takes precedence over a block with the same address. The owner is called with the
    // registry lock held.
    if (const RangeRecord* range = FindRange(address))
      return range->owner ? range->owner->GetLockedBlockSize(address) : kMemoryNotLocked;
    auto it = m_blocks.find(address);
    return it == m_blocks.end() ? kMemoryNotLocked : it->second;
  }

  unsigned LockedExtent(Address address) {
    if (Empty()) return 0;
    Guard guard(*this);
    // Counts from address to the end of the range: for a range at 0x1000 of 0x100 bytes, address
    // 0x1040 gives 0xC0. A block is found only by its start, so its full size is the answer.
    if (const RangeRecord* range = FindRange(address)) return static_cast<unsigned>(range->end - address);
    auto it = m_blocks.find(address);
    return it == m_blocks.end() ? 0 : it->second;
  }

  void AddRef() { __atomic_add_fetch(&m_refCounter, 1, __ATOMIC_SEQ_CST); }
  bool Release() { return __atomic_sub_fetch(&m_refCounter, 1, __ATOMIC_SEQ_CST) == 0; }

  static void Destroy(CMemoryLockRegistry* registry) {
    // Whatever was still locked goes with the registry.
    g_memoryLockEntries.store(0, std::memory_order_release);
    // The object was built by placement new in a malloc block, so it is destroyed and freed in two
    // steps.
    registry->~CMemoryLockRegistry();
    std::free(registry);
  }

 private:
  // Leaves the lock on every return path, and also when a map insertion throws.
  struct Guard {
    explicit Guard(CMemoryLockRegistry& r) : registry(r) { registry.m_lock.Enter(); }
    ~Guard() { registry.m_lock.Leave(); }
    CMemoryLockRegistry& registry;
  };

  static CMemoryLockRegistry* Create() {
    void* block = std::malloc(sizeof(CMemoryLockRegistry));
    return block ? ::new (block) CMemoryLockRegistry() : nullptr;
  }

  // Nothing locked: every query answers without taking the lock. The count
  // is read without the lock (IsMemoryLocked reads it inline), so it
  // changes atomically too.
  static bool Empty() { return g_memoryLockEntries.load(std::memory_order_acquire) == 0; }
  static void AddEntries(int delta) {
    // A delta of -1 becomes the largest unsigned value, and the addition wraps: 3 entries become
    // 2.
    g_memoryLockEntries.fetch_add(static_cast<unsigned>(delta), std::memory_order_release);
  }

  // The last range starting at or below address, when address lies inside it.
  const RangeRecord* FindRange(Address address) const {
    if (m_ranges.empty()) return nullptr;
    // upper_bound finds the first range starting above address, so the one before it is the only
    // candidate. With ranges 0x1000-0x1100 and 0x2000-0x2100, address 0x1080 steps back to the
    // first and matches; 0x1800 steps back to it too but lies past its end. This relies on ranges
    // not overlapping, and on the caller holding the lock.
    auto it = m_ranges.upper_bound(address);
    if (it == m_ranges.begin()) return nullptr;
    --it;
    return std::less<Address>()(address, it->second.end) ? &it->second : nullptr;
  }

  int m_refCounter = 0;
  AddressMap<unsigned> m_blocks;
  AddressMap<RangeRecord> m_ranges;
  pl::CriticalSection m_lock;
};

}  // namespace

// After the last reference is gone the registry pointer is null; the
// functions then behave as if nothing were locked.

void MemoryLock(const void* start, unsigned size) {
  if (CMemoryLockRegistry* r = CMemoryLockRegistry::Instance()) r->Lock(static_cast<Address>(start), size);
}

void MemoryLockRange(const IMemoryLockOwner* owner, const void* start, unsigned size) {
  if (CMemoryLockRegistry* r = CMemoryLockRegistry::Instance()) r->LockRange(owner, static_cast<Address>(start), size);
}

void MemoryUnlock(const void* address) {
  if (CMemoryLockRegistry* r = CMemoryLockRegistry::Instance()) r->Unlock(static_cast<Address>(address));
}

void MemoryUnlock(const void* const* addresses, unsigned count) {
  if (CMemoryLockRegistry* r = CMemoryLockRegistry::Instance()) r->UnlockBlocks(addresses, count);
}

bool IsMemoryLockedSearch(const void* address) {
  CMemoryLockRegistry* r = CMemoryLockRegistry::Instance();
  return r && r->IsLocked(static_cast<Address>(address));
}

unsigned GetMemoryLockedSize(const void* address) {
  CMemoryLockRegistry* r = CMemoryLockRegistry::Instance();
  return r ? r->LockedSize(static_cast<Address>(address)) : kMemoryNotLocked;
}

unsigned GetMemoryLockedExtent(const void* address) {
  CMemoryLockRegistry* r = CMemoryLockRegistry::Instance();
  return r ? r->LockedExtent(static_cast<Address>(address)) : 0;
}

void MemoryManagerAddRef() {
  if (CMemoryLockRegistry* r = CMemoryLockRegistry::Instance()) r->AddRef();
}

void MemoryManagerRelease() {
  // Bound by reference so that the null stored below reaches the static pointer itself.
  CMemoryLockRegistry*& instance = CMemoryLockRegistry::Instance();
  if (instance && instance->Release()) {
    CMemoryLockRegistry::Destroy(instance);
    instance = nullptr;
  }
}

}  // namespace ORV
