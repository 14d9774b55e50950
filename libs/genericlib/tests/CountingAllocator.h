// An allocator that passes every request on to the one it replaces and
// counts the calls and the blocks still live, for tests that check that a
// path allocates nothing or gives everything back.
#pragma once

#include "orv/Memory.h"

namespace gltest {

class CountingAllocator : public ORV::IAllocator {
 public:
  explicit CountingAllocator(ORV::IAllocator* real) : m_poReal(real) {}

  void* Alloc(size_t size, const char* f, unsigned l, const char* fn, int type) override {
    return Count(m_poReal->Alloc(size, f, l, fn, type));
  }
  void* Calloc(size_t count, size_t size, const char* f, unsigned l, const char* fn) override {
    return Count(m_poReal->Calloc(count, size, f, l, fn));
  }
  void* Realloc(void* block, size_t size, const char* f, unsigned l, const char* fn) override {
    ++calls;
    if (!block) ++live;
    return m_poReal->Realloc(block, size, f, l, fn);
  }
  void Dealloc(void* block, const char* f, unsigned l, const char* fn, int type) override {
    ++calls;
    --live;
    m_poReal->Dealloc(block, f, l, fn, type);
  }
  void* MemAlign(size_t size, size_t alignment, const char* f, unsigned l, const char* fn, int type) override {
    return Count(m_poReal->MemAlign(size, alignment, f, l, fn, type));
  }
  void* MemAlignRealloc(void* block, size_t size, size_t alignment, const char* f, unsigned l,
                        const char* fn) override {
    ++calls;
    if (!block) ++live;
    return m_poReal->MemAlignRealloc(block, size, alignment, f, l, fn);
  }
  void MemAlignFree(void* block, const char* f, unsigned l, const char* fn, int type) override {
    ++calls;
    --live;
    m_poReal->MemAlignFree(block, f, l, fn, type);
  }

  int calls = 0;
  int live = 0;

 private:
  void* Count(void* block) {
    ++calls;
    if (block) ++live;
    return block;
  }
  ORV::IAllocator* m_poReal;
};

// Puts the counting allocator in front of the process-wide one for the scope.
class ScopedCounting {
 public:
  ScopedCounting() : m_poSaved(ORV::IAllocator::Instance()), counter(m_poSaved) {
    ORV::IAllocator::Instance() = &counter;
  }
  ~ScopedCounting() { ORV::IAllocator::Instance() = m_poSaved; }

 private:
  ORV::IAllocator* m_poSaved;

 public:
  CountingAllocator counter;
};

}  // namespace gltest
