// The process-wide allocator, its lifetime token and the engine's
// allocation helpers.
//
// Every engine and game allocation goes through IAllocator::Instance(). The
// allocator is created on first use (a replacement module may be named in
// the "OrvAllocator" environment variable, see Memory.cpp) and destroyed when
// the last GMem token goes away. Blocks that the locked memory registry
// reports as locked (MemoryLock.h) are never freed or resized by the release
// helpers below.
//
// The helpers reach the allocator through the ProcessAllocator functions,
// which read the pointer behind Instance() without a call and, while it is
// still the default allocator, go straight to the C heap instead of through
// the interface: allocation is on every path of the engine, and that keeps
// it as cheap as malloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "orv/MemoryLock.h"
#include "orv/OrvExport.h"
#include "pl/memory.h"

namespace ORV {

// Kind of block passed with a request (a plain int travels through the
// interface so that call sites may pass the numeric value).
enum eAllocType : int {
  eAllocType_Untyped = 0,    // C-style blocks, whole-file buffers, work buffers
  eAllocType_Object = 1,     // one object (GMemNew / GMemDelete)
  eAllocType_Array = 2,      // array with a count header (GMemNewArray)
  eAllocType_Container = 3,  // container element buffers (always aligned)
};

enum eDump_VerboseLevel : int {
  eDump_Summary = 0,
  eDump_Detailed = 1,
  eDump_Full = 2,
};

// The allocator interface. A replacement module implements it with this
// exact layout: the engine reads and writes the reference counter directly.
// Blocks from MemAlign/MemAlignRealloc go back only through MemAlignFree;
// blocks from Alloc/Calloc/Realloc only through Dealloc or Realloc.
class IAllocator {
 public:
  virtual ~IAllocator() {}
  virtual void* Alloc(size_t size, const char* file, unsigned line, const char* function, int type) = 0;
  virtual void* Calloc(size_t count, size_t size, const char* file, unsigned line, const char* function) = 0;
  // A null block takes a fresh one.
  virtual void* Realloc(void* block, size_t size, const char* file, unsigned line, const char* function) = 0;
  virtual void Dealloc(void* block, const char* file, unsigned line, const char* function, int type) = 0;
  virtual void* MemAlign(size_t size, size_t alignment, const char* file, unsigned line, const char* function,
                         int type) = 0;
  virtual void* MemAlignRealloc(void* block, size_t size, size_t alignment, const char* file, unsigned line,
                                const char* function) = 0;
  virtual void MemAlignFree(void* block, const char* file, unsigned line, const char* function, int type) = 0;
  virtual void PushUserContext(void*) {}
  virtual void* PopUserContext() { return nullptr; }
  virtual void DumpCurrentUserContext() {}
  virtual void AddBreakpoint(void*) {}
  virtual void Dump(eDump_VerboseLevel) {}

  // Reference to the process-wide allocator pointer. The first call creates
  // the allocator; once the last GMem token is gone the pointer is null.
  ORV_API static IAllocator*& Instance();

  unsigned GetRefCounter() const { return m_uRefCounter; }

 protected:
  IAllocator() : m_uRefCounter(0) {}
  IAllocator(const IAllocator&) = delete;
  IAllocator& operator=(const IAllocator&) = delete;

  unsigned m_uRefCounter;

 private:
  friend class GMem;
  friend struct AllocatorTestAccess;
  static IAllocator* CreateOrDestroy(IAllocator* allocator);
  static void IAllocatorAddRef();
  static void IAllocatorRelease();
};

// The allocator on the C run-time heap (aligned blocks through the platform
// layer, which keeps size and alignment so they can be reallocated). The
// ProcessAllocator functions below make the same calls directly.
class ORV_API CDefaultAllocator final : public IAllocator {
 public:
  CDefaultAllocator() {}
  ~CDefaultAllocator() override;
  void* Alloc(size_t size, const char*, unsigned, const char*, int) override { return std::malloc(size); }
  void* Calloc(size_t count, size_t size, const char*, unsigned, const char*) override {
    return std::calloc(count, size);
  }
  void* Realloc(void* block, size_t size, const char*, unsigned, const char*) override {
    return std::realloc(block, size);
  }
  void Dealloc(void* block, const char*, unsigned, const char*, int) override { std::free(block); }
  void* MemAlign(size_t size, size_t alignment, const char*, unsigned, const char*, int) override {
    return pl::AlignedMalloc(size, alignment);
  }
  void* MemAlignRealloc(void* block, size_t size, size_t alignment, const char*, unsigned, const char*) override {
    return pl::AlignedRealloc(block, size, alignment);
  }
  void MemAlignFree(void* block, const char*, unsigned, const char*, int) override { pl::AlignedFree(block); }
};

// What Instance() keeps, where the inline helpers can read it directly.
// builtin is never null: it is the CDefaultAllocator that creation made,
// while that lives, and otherwise an address that is no allocator, so that
// current == builtin alone says "the default allocator is in place" (also
// before creation, when current is still null).
struct AllocatorSlot {
  IAllocator* current;  // the pointer Instance() refers to
  const void* builtin;  // at start the slot's own address
};
ORV_API extern AllocatorSlot g_allocatorSlot;

// The process-wide allocator's operations as the helpers below call them.
// While the pointer behind Instance() is the default allocator that creation
// made, they go to the C heap directly; otherwise (a replacement module's
// allocator, one a test put in, before creation, once gone) the out-of-line
// Slow forms ask Instance() and call through the interface. With no
// allocator left a request answers null and a release does nothing;
// releasing null does nothing either.
namespace ProcessAllocator {

inline bool DefaultInPlace() {
  return __builtin_expect(static_cast<const void*>(g_allocatorSlot.current) == g_allocatorSlot.builtin, 1);
}

ORV_API void* AllocSlow(size_t size, const char* file, unsigned line, const char* function, int type);
ORV_API void* CallocSlow(size_t count, size_t size, const char* file, unsigned line, const char* function);
ORV_API void* ReallocSlow(void* block, size_t size, const char* file, unsigned line, const char* function);
ORV_API void DeallocSlow(void* block, const char* file, unsigned line, const char* function, int type);
ORV_API void* MemAlignSlow(size_t size, size_t alignment, const char* file, unsigned line, const char* function,
                           int type);
ORV_API void* MemAlignReallocSlow(void* block, size_t size, size_t alignment, const char* file, unsigned line,
                                  const char* function);
ORV_API void MemAlignFreeSlow(void* block, const char* file, unsigned line, const char* function, int type);

inline void* Alloc(size_t size, const char* file, unsigned line, const char* function, int type) {
  if (DefaultInPlace()) return std::malloc(size);
  return AllocSlow(size, file, line, function, type);
}
inline void* Calloc(size_t count, size_t size, const char* file, unsigned line, const char* function) {
  if (DefaultInPlace()) return std::calloc(count, size);
  return CallocSlow(count, size, file, line, function);
}
inline void* Realloc(void* block, size_t size, const char* file, unsigned line, const char* function) {
  if (DefaultInPlace()) return std::realloc(block, size);
  return ReallocSlow(block, size, file, line, function);
}
inline void Dealloc(void* block, const char* file, unsigned line, const char* function, int type) {
  if (DefaultInPlace())
    std::free(block);
  else
    DeallocSlow(block, file, line, function, type);
}
inline void* MemAlign(size_t size, size_t alignment, const char* file, unsigned line, const char* function,
                      int type) {
  if (DefaultInPlace()) return pl::AlignedMalloc(size, alignment);
  return MemAlignSlow(size, alignment, file, line, function, type);
}
inline void* MemAlignRealloc(void* block, size_t size, size_t alignment, const char* file, unsigned line,
                             const char* function) {
  if (DefaultInPlace()) return pl::AlignedRealloc(block, size, alignment);
  return MemAlignReallocSlow(block, size, alignment, file, line, function);
}
inline void MemAlignFree(void* block, const char* file, unsigned line, const char* function, int type) {
  if (DefaultInPlace())
    pl::AlignedFree(block);
  else
    MemAlignFreeSlow(block, file, line, function, type);
}

}  // namespace ProcessAllocator

// Lifetime token: while one lives, the allocator and the locked memory
// registry live. Also the tag argument of the allocation helpers.
class ORV_API GMem {
 public:
  GMem();
  GMem(const GMem&);
  ~GMem();
  GMem& operator=(const GMem&) { return *this; }
};

// The engine's own token (held for as long as the engine library is loaded).
ORV_API extern GMem gmem;

// ---------------------------------------------------------------- objects

// Allocates one object block (type 1) and constructs T in it; null when the
// allocation fails. A constructor that throws gives the block back first.
template <class T, class... Args>
T* GMemNew(const GMem&, const char* file, unsigned line, const char* function, Args&&... args) {
  static_assert(alignof(T) <= alignof(std::max_align_t), "object blocks are only max_align_t aligned");
  void* block = ProcessAllocator::Alloc(sizeof(T), file, line, function, eAllocType_Object);
  if (!block) return nullptr;
  try {
    return ::new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    if (!IsMemoryLocked(block)) ProcessAllocator::Dealloc(block, "", 0, "", eAllocType_Object);
    throw;
  }
}

// Untyped blocks of the process-wide allocator (Alloc and Dealloc, type 0).
// Null and locked blocks are never given back (null is never locked).
inline void* GMemAlloc(size_t size, const char* file = "", unsigned line = 0, const char* function = "") {
  return ProcessAllocator::Alloc(size, file, line, function, eAllocType_Untyped);
}

inline void GMemFree(void* block, const char* file = "", unsigned line = 0, const char* function = "") {
  if (!IsMemoryLocked(block)) ProcessAllocator::Dealloc(block, file, line, function, eAllocType_Untyped);
}

// Untyped aligned blocks of the process-wide allocator (a request of 0
// bytes takes 1). Null and locked blocks are never given back.
inline void* GMemAlignedAlloc(size_t size, size_t alignment, const char* file = "", unsigned line = 0,
                              const char* function = "") {
  return ProcessAllocator::MemAlign(size ? size : 1, alignment, file, line, function, eAllocType_Untyped);
}

inline void GMemAlignedFree(void* block, const char* file = "", unsigned line = 0, const char* function = "") {
  if (!IsMemoryLocked(block)) ProcessAllocator::MemAlignFree(block, file, line, function, eAllocType_Untyped);
}

// Gives an object block back without running a destructor: nothing for null
// or locked memory.
inline void GMemFreeObjectBlock(void* block) {
  if (!IsMemoryLocked(block)) ProcessAllocator::Dealloc(block, "", 0, "", eAllocType_Object);
}

// Destroys an object from GMemNew and frees its block unless it is locked.
template <class T>
void GMemDelete(const GMem&, T* object, const char* file = "", unsigned line = 0, const char* function = "") {
  if (!object) return;
  void* block;
  if constexpr (std::is_polymorphic_v<T>)
    block = const_cast<void*>(dynamic_cast<const volatile void*>(object));
  else
    block = const_cast<void*>(static_cast<const volatile void*>(object));
  using Plain = std::remove_cv_t<T>;
  const_cast<Plain*>(object)->~Plain();
  if (!IsMemoryLocked(block)) ProcessAllocator::Dealloc(block, file, line, function, eAllocType_Object);
}

// ---------------------------------------------------------------- arrays
//
// Array blocks (type 2) carry a header directly in front of the first
// element: two 64-bit words, the element count at first - 16 and the address
// of the raw block the allocator returned at first - 8. The request is
// count * size + A + 15 bytes; the first element sits at raw + A + 15
// rounded down to a multiple of A, which leaves at least 16 bytes for the
// header. A below 8 is raised to 8 so the header words stay aligned. The log
// system's entry buffers and the XML text buffers use the same layout.

constexpr size_t kGMemArrayHeaderSize = 16;

inline void* GMemArrayAlloc(size_t count, size_t elementSize, size_t alignment, const char* file, unsigned line,
                            const char* function) {
  if (alignment < 8) alignment = 8;
  if (alignment & (alignment - 1)) return nullptr;  // not a power of two
  const size_t overhead = alignment + kGMemArrayHeaderSize - 1;
  if (elementSize && count > (SIZE_MAX - overhead) / elementSize) return nullptr;
  void* raw = ProcessAllocator::Alloc(count * elementSize + overhead, file, line, function, eAllocType_Array);
  if (!raw) return nullptr;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(raw) + overhead) & ~(uintptr_t)(alignment - 1);
  const uint64_t header[2] = {static_cast<uint64_t>(count), static_cast<uint64_t>(reinterpret_cast<uintptr_t>(raw))};
  std::memcpy(reinterpret_cast<void*>(first - kGMemArrayHeaderSize), header, sizeof header);
  return reinterpret_cast<void*>(first);
}

inline size_t GMemArrayCount(const void* first) {
  uint64_t count;
  std::memcpy(&count, static_cast<const char*>(first) - kGMemArrayHeaderSize, sizeof count);
  return static_cast<size_t>(count);
}

inline void* GMemArrayRawBlock(const void* first) {
  uint64_t raw;
  std::memcpy(&raw, static_cast<const char*>(first) - 8, sizeof raw);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(raw));
}

// Frees an array block by its first element (no destructors); a null or
// locked array is left alone.
inline void GMemArrayFree(void* first, const char* file = "", unsigned line = 0, const char* function = "") {
  if (!first || IsMemoryLocked(first)) return;
  ProcessAllocator::Dealloc(GMemArrayRawBlock(first), file, line, function, eAllocType_Array);
}

// count elements of T aligned to alignment bytes (the system passes 32);
// element types with a constructor are default-constructed.
template <class T>
T* GMemNewArray(const GMem&, size_t count, size_t alignment, const char* file = "", unsigned line = 0,
                const char* function = "") {
  if (alignment < alignof(T)) alignment = alignof(T);
  void* first = GMemArrayAlloc(count, sizeof(T), alignment, file, line, function);
  if (!first) return nullptr;
  T* elements = static_cast<T*>(first);
  if constexpr (!std::is_trivially_default_constructible_v<T>) {
    size_t i = 0;
    try {
      for (; i < count; ++i) ::new (static_cast<void*>(elements + i)) T();
    } catch (...) {
      while (i) elements[--i].~T();
      GMemArrayFree(first);
      throw;
    }
  }
  return elements;
}

template <class T>
void GMemDeleteArray(const GMem&, T* first, const char* file = "", unsigned line = 0, const char* function = "") {
  if (!first || IsMemoryLocked(first)) return;
  if constexpr (!std::is_trivially_destructible_v<T>) {
    const size_t count = GMemArrayCount(first);
    for (size_t i = 0; i < count; ++i) first[i].~T();
  }
  GMemArrayFree(first, file, line, function);
}

// ---------------------------------------------------------------- std adapter

// Allocator adapter for the standard node containers inside the engine:
// nodes are untyped blocks (type 0); locked nodes are never released.
template <class T>
struct StlAllocator {
  using value_type = T;
  StlAllocator() noexcept = default;
  template <class U>
  StlAllocator(const StlAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = ProcessAllocator::Alloc(n * sizeof(T), "", 0, "", eAllocType_Untyped);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept {
    if (!IsMemoryLocked(p)) ProcessAllocator::Dealloc(p, "", 0, "", eAllocType_Untyped);
  }
  template <class U>
  bool operator==(const StlAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const StlAllocator<U>&) const noexcept { return false; }
};

}  // namespace ORV

// C entry points for C-style callers (untyped blocks, empty location texts).
extern "C" {
ORV_API void* LegacyCOrvMAlloc(size_t size);
ORV_API void* LegacyCOrvCAlloc(size_t count, size_t size);
// A locked block is never resized or freed: size 0 answers null, otherwise a
// new block receives min(size, locked size) bytes of it.
ORV_API void* LegacyCOrvReAlloc(void* block, size_t size);
// Null and locked blocks are ignored.
ORV_API void LegacyCOrvFree(void* block);
}
