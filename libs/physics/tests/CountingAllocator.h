// An allocator that forwards to the one it replaces and counts every call:
// per-step work must allocate nothing. Shared by the physics tests and the
// vehicle tests above them.
#pragma once

#include <cstddef>

#include "orv/Memory.h"

namespace simtest {

// Forwards to the allocator it replaces and counts every call.
class CountingAllocator : public ORV::IAllocator {
 public:
  explicit CountingAllocator(ORV::IAllocator* next) : m_pNext(next) {}
  void* Alloc(size_t s, const char* f, unsigned l, const char* fn, int t) override {
    ++calls;
    return m_pNext->Alloc(s, f, l, fn, t);
  }
  void* Calloc(size_t c, size_t s, const char* f, unsigned l, const char* fn) override {
    ++calls;
    return m_pNext->Calloc(c, s, f, l, fn);
  }
  void* Realloc(void* b, size_t s, const char* f, unsigned l, const char* fn) override {
    ++calls;
    return m_pNext->Realloc(b, s, f, l, fn);
  }
  void Dealloc(void* b, const char* f, unsigned l, const char* fn, int t) override {
    ++calls;
    m_pNext->Dealloc(b, f, l, fn, t);
  }
  void* MemAlign(size_t s, size_t a, const char* f, unsigned l, const char* fn, int t) override {
    ++calls;
    return m_pNext->MemAlign(s, a, f, l, fn, t);
  }
  void* MemAlignRealloc(void* b, size_t s, size_t a, const char* f, unsigned l, const char* fn) override {
    ++calls;
    return m_pNext->MemAlignRealloc(b, s, a, f, l, fn);
  }
  void MemAlignFree(void* b, const char* f, unsigned l, const char* fn, int t) override {
    ++calls;
    m_pNext->MemAlignFree(b, f, l, fn, t);
  }
  int calls = 0;

 private:
  ORV::IAllocator* m_pNext;
};

}  // namespace simtest
