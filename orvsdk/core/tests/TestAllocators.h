// Allocators that stand in for the process-wide one during a test: one that
// records what it is asked (and can refuse every request), and one that
// refuses requests above a cap.
#pragma once

#include <cstdlib>
#include <vector>

#include "orv/Memory.h"
#include "pl/memory.h"

namespace orvtest {

struct Release {
  void* block;
  int type;
  bool aligned;
};

class RecordingAllocator : public ORV::IAllocator {
 public:
  void* Alloc(size_t size, const char*, unsigned, const char*, int type) override {
    ++allocs;
    lastType = type;
    return failing ? nullptr : std::malloc(size);
  }
  void* Calloc(size_t count, size_t size, const char*, unsigned, const char*) override {
    ++allocs;
    return failing ? nullptr : std::calloc(count, size);
  }
  void* Realloc(void* block, size_t size, const char*, unsigned, const char*) override {
    ++reallocs;
    return failing ? nullptr : std::realloc(block, size);
  }
  void Dealloc(void* block, const char*, unsigned, const char*, int type) override {
    releases.push_back({block, type, false});
    std::free(block);
  }
  void* MemAlign(size_t size, size_t alignment, const char*, unsigned, const char*, int type) override {
    ++allocs;
    lastType = type;
    return failing ? nullptr : pl::AlignedMalloc(size, alignment);
  }
  void* MemAlignRealloc(void* block, size_t size, size_t alignment, const char*, unsigned, const char*) override {
    ++reallocs;
    return failing ? nullptr : pl::AlignedRealloc(block, size, alignment);
  }
  void MemAlignFree(void* block, const char*, unsigned, const char*, int type) override {
    releases.push_back({block, type, true});
    pl::AlignedFree(block);
  }

  bool failing = false;
  int allocs = 0;
  int reallocs = 0;
  int lastType = -1;
  std::vector<Release> releases;
};

// Refuses every request above its cap, so a reader that trusts a count or a
// size from its input shows; it records nothing, so long loops stay cheap.
class CappedAllocator : public ORV::IAllocator {
 public:
  explicit CappedAllocator(size_t cap = size_t(1) << 20) : m_cap(cap) {}
  void* Alloc(size_t size, const char*, unsigned, const char*, int) override {
    return size > m_cap ? nullptr : std::malloc(size);
  }
  void* Calloc(size_t count, size_t size, const char*, unsigned, const char*) override {
    return size && count > m_cap / size ? nullptr : std::calloc(count, size);
  }
  void* Realloc(void* block, size_t size, const char*, unsigned, const char*) override {
    return size > m_cap ? nullptr : std::realloc(block, size);
  }
  void Dealloc(void* block, const char*, unsigned, const char*, int) override { std::free(block); }
  void* MemAlign(size_t size, size_t alignment, const char*, unsigned, const char*, int) override {
    return size > m_cap ? nullptr : pl::AlignedMalloc(size, alignment);
  }
  void* MemAlignRealloc(void* block, size_t size, size_t alignment, const char*, unsigned, const char*) override {
    return size > m_cap ? nullptr : pl::AlignedRealloc(block, size, alignment);
  }
  void MemAlignFree(void* block, const char*, unsigned, const char*, int) override { pl::AlignedFree(block); }

 private:
  size_t m_cap;
};

// Puts an allocator behind IAllocator::Instance for the scope. Blocks made
// inside the scope must be released inside it.
class ScopedAllocator {
 public:
  explicit ScopedAllocator(ORV::IAllocator* allocator) : m_saved(ORV::IAllocator::Instance()) {
    ORV::IAllocator::Instance() = allocator;
  }
  ~ScopedAllocator() { ORV::IAllocator::Instance() = m_saved; }

 private:
  ORV::IAllocator* m_saved;
};

}  // namespace orvtest
