// A replacement allocator module for the tests: a heap allocator that counts
// what it is asked to do, exported under the names the engine looks up.
#include <cstdlib>

#include "orv/Memory.h"
#include "pl/memory.h"

namespace {

// The counts belong to the module and not to one allocator, so they add up over successive
// allocators and can still be read after AllocatorDestroy.
struct Stats {
  int created = 0;
  int destroyed = 0;
  int nameQueries = 0;
  int allocations = 0;
};
Stats g_stats;

class TestAllocator : public ORV::IAllocator {
 public:
  // Plain blocks come from the C heap and go back through Dealloc. Aligned blocks come from
  // pl::AlignedMalloc and must go back through MemAlignFree, as the two kinds are released by
  // different functions.
  void* Alloc(size_t size, const char*, unsigned, const char*, int) override {
    ++g_stats.allocations;
    return std::malloc(size);
  }
  void* Calloc(size_t count, size_t size, const char*, unsigned, const char*) override {
    ++g_stats.allocations;
    return std::calloc(count, size);
  }
  // Resizing is not counted: an Alloc followed by two Realloc calls leaves allocations at 1.
  void* Realloc(void* block, size_t size, const char*, unsigned, const char*) override {
    return std::realloc(block, size);
  }
  void Dealloc(void* block, const char*, unsigned, const char*, int) override { std::free(block); }
  void* MemAlign(size_t size, size_t alignment, const char*, unsigned, const char*, int) override {
    ++g_stats.allocations;
    return pl::AlignedMalloc(size, alignment);
  }
  void* MemAlignRealloc(void* block, size_t size, size_t alignment, const char*, unsigned, const char*) override {
    return pl::AlignedRealloc(block, size, alignment);
  }
  void MemAlignFree(void* block, const char*, unsigned, const char*, int) override { pl::AlignedFree(block); }
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ORV::IAllocator* AllocatorCreate() {
  ++g_stats.created;
  return new TestAllocator();
}

#ifndef ORV_TEST_ALLOCATOR_NO_DESTROY
// Exported unless ORV_TEST_ALLOCATOR_NO_DESTROY is defined, so the same source also builds a
// module that offers no destroy function.
__attribute__((visibility("default"))) void AllocatorDestroy(ORV::IAllocator* allocator) {
  ++g_stats.destroyed;
  delete allocator;
}
#endif

__attribute__((visibility("default"))) const char* AllocatorGetName() {
  ++g_stats.nameQueries;
  return "test allocator";
}

// created, destroyed, name queries, allocations.
__attribute__((visibility("default"))) void TestAllocatorStats(int* out) {
  // The caller provides room for four ints, and this order is what it relies on.
  out[0] = g_stats.created;
  out[1] = g_stats.destroyed;
  out[2] = g_stats.nameQueries;
  out[3] = g_stats.allocations;
}

}  // extern "C"
