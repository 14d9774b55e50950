// The engine's sequence container: a contiguous growable array whose buffer
// comes from the engine allocator and which never frees or resizes a buffer
// that lies in locked memory (a loaded memory image): growing such an array
// copies the locked bytes into a fresh buffer that the array owns from then
// on.
//
// Layout (part of the memory-image format's object walk): size (32-bit),
// capacity (32-bit), buffer pointer; CGrowableArrayWithAllocator adds its
// allocator pointer. Elements are relocated bitwise when the buffer moves, so
// element types must not point into themselves.
//
// Growth: push_back and the single insert grow a full array to twice its
// size, at least 16 elements; reserve, resize, assign, the counted
// constructor and assignment allocate exactly what they are asked for; the
// counted insert takes the larger of twice the size and the needed size.
//
// A failed allocation never corrupts the array: the operation leaves it as
// it was and reports false (insert: null; assignment and copy: empty).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "orv/Memory.h"
#include "orv/MemoryLock.h"

namespace ORV {

class GArchive;

// Allocation policy of the containers (empty location texts, line 0).
struct _FwAllocator {
  // A null or unlocked block is reallocated (aligned when alignment is not 0);
  // a locked block is never touched: size 0 answers null, otherwise a new
  // block receives min(size, locked size) bytes of it (never reading past
  // the end of the locked memory).
  static void* Realloc(void* block, size_t size, size_t alignment) {
    IAllocator* allocator = IAllocator::Instance();
    if (!allocator) return nullptr;
    if (!block || !IsMemoryLocked(block)) {
      return alignment ? allocator->MemAlignRealloc(block, size, alignment, "", 0, "")
                       : allocator->Realloc(block, size, "", 0, "");
    }
    if (size == 0) return nullptr;
    void* fresh = alignment ? allocator->MemAlign(size, alignment, "", 0, "", eAllocType_Container)
                            : allocator->Alloc(size, "", 0, "", eAllocType_Untyped);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, GetMemoryLockedCopySize(block, size));
    return fresh;
  }

  // Nothing for null or locked blocks.
  static void Free(void* block, bool aligned, int type) {
    if (!block || IsMemoryLocked(block)) return;
    IAllocator* allocator = IAllocator::Instance();
    if (!allocator) return;
    if (aligned)
      allocator->MemAlignFree(block, "", 0, "", type);
    else
      allocator->Dealloc(block, "", 0, "", type);
  }
};

namespace detail {

// Buffer storage through the process-wide allocator (no state of its own).
template <class Alloc>
struct SharedAllocatorStore {
  SharedAllocatorStore() = default;
  explicit SharedAllocatorStore(GArchive&) {}
  void* Reallocate(void* block, size_t bytes, size_t alignment) { return Alloc::Realloc(block, bytes, alignment); }
  void Free(void* block) { Alloc::Free(block, true, eAllocType_Container); }
  void Swap(SharedAllocatorStore&) {}
};

// Buffer storage through an allocator of the array's own, when one is set;
// such an allocator is asked directly, without the locked memory registry.
template <class Alloc>
struct OwnAllocatorStore {
  OwnAllocatorStore() : m_pAllocator(nullptr) {}
  explicit OwnAllocatorStore(GArchive&) {}  // keeps what the image holds
  OwnAllocatorStore(const OwnAllocatorStore&) : m_pAllocator(nullptr) {}  // never copied
  OwnAllocatorStore& operator=(const OwnAllocatorStore&) { return *this; }  // target keeps its own
  void* Reallocate(void* block, size_t bytes, size_t alignment) {
    if (m_pAllocator) return m_pAllocator->MemAlignRealloc(block, bytes, alignment, __FILE__, __LINE__, __func__);
    return Alloc::Realloc(block, bytes, alignment);
  }
  void Free(void* block) {
    if (!m_pAllocator) return Alloc::Free(block, true, eAllocType_Container);
    if (block) m_pAllocator->MemAlignFree(block, __FILE__, __LINE__, __func__, eAllocType_Container);
  }
  void Swap(OwnAllocatorStore& other) { std::swap(m_pAllocator, other.m_pAllocator); }
  IAllocator* m_pAllocator;
};

}  // namespace detail

// T: element type. N: buffer alignment in bytes, 0 for the larger of 4 and
// alignof(T). M: unused (0 everywhere). Alloc: allocation policy.
template <class T, unsigned N = 0, unsigned M = 0, class Alloc = _FwAllocator,
          class Store = detail::SharedAllocatorStore<Alloc>>
class CGrowableArray {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using size_type = unsigned int;

  static constexpr size_t kAlignment = N ? N : (alignof(T) > 4 ? alignof(T) : 4);

  CGrowableArray() : m_uSize(0), m_uCapacity(0), m_pBuffer(nullptr) {}
  explicit CGrowableArray(unsigned count) : CGrowableArray() {
    if (!Grow(count)) return;
    for (unsigned i = 0; i < count; ++i) ::new (static_cast<void*>(m_pBuffer + i)) T();
    m_uSize = count;
  }
  CGrowableArray(unsigned count, const T& value) : CGrowableArray() { assign(count, value); }
  CGrowableArray(const CGrowableArray& other) : CGrowableArray() { *this = other; }
  CGrowableArray(CGrowableArray&& other) noexcept : CGrowableArray() { swap(other); }
  // Memory-image construction: the fields keep what the loaded image holds.
  explicit CGrowableArray(GArchive& archive) : m_store(archive) {}
  ~CGrowableArray() {
    clear();
    m_store.Free(m_pBuffer);
  }

  CGrowableArray& operator=(const CGrowableArray& other) {
    if (&other == this) return *this;
    clear();
    if (m_uCapacity < other.m_uSize && !Grow(other.m_uSize)) return *this;
    CopyConstructRange(m_pBuffer, other.m_pBuffer, other.m_uSize);
    m_uSize = other.m_uSize;
    return *this;
  }
  CGrowableArray& operator=(CGrowableArray&& other) noexcept {
    if (&other != this) {
      CGrowableArray empty;
      swap(other);
      other.swap(empty);  // other ends empty; our old contents die with `empty`
    }
    return *this;
  }

  // ---- queries (no checks)
  unsigned size() const { return m_uSize; }
  unsigned capacity() const { return m_uCapacity; }
  bool empty() const { return m_uSize == 0; }
  T* begin() { return m_pBuffer; }
  const T* begin() const { return m_pBuffer; }
  T* end() { return m_pBuffer + m_uSize; }
  const T* end() const { return m_pBuffer + m_uSize; }
  T* data() { return m_pBuffer; }
  const T* data() const { return m_pBuffer; }
  T& front() { return m_pBuffer[0]; }
  const T& front() const { return m_pBuffer[0]; }
  T& back() { return m_pBuffer[m_uSize - 1]; }
  const T& back() const { return m_pBuffer[m_uSize - 1]; }
  T& operator[](unsigned i) { return m_pBuffer[i]; }
  const T& operator[](unsigned i) const { return m_pBuffer[i]; }
  T& at(unsigned i) { return m_pBuffer[i]; }
  const T& at(unsigned i) const { return m_pBuffer[i]; }

  // ---- changes
  bool push_back(const T& value) { return EmplaceBack(value); }
  bool push_back(T&& value) { return EmplaceBack(std::move(value)); }

  void pop_back() {
    --m_uSize;
    m_pBuffer[m_uSize].~T();
  }

  // Inserts before position; answers the position in the (possibly new)
  // buffer, or null when the array could not grow.
  T* insert(T* position, const T& value) {
    const unsigned index = static_cast<unsigned>(position - m_pBuffer);
    if (Contains(&value)) {
      T copy(value);
      return InsertOne(index, std::move(copy));
    }
    return InsertOne(index, value);
  }
  T* insert(T* position, T&& value) {
    const unsigned index = static_cast<unsigned>(position - m_pBuffer);
    if (Contains(&value)) {
      T copy(std::move(value));
      return InsertOne(index, std::move(copy));
    }
    return InsertOne(index, std::move(value));
  }

  // Inserts count copies of value before position.
  bool insert(T* position, unsigned count, const T& value) {
    if (count == 0) return true;
    const unsigned index = static_cast<unsigned>(position - m_pBuffer);
    if (Contains(&value)) {
      T copy(value);
      return InsertCount(index, count, copy);
    }
    return InsertCount(index, count, value);
  }

  T* erase(T* position) {
    for (T* p = position; p + 1 < end(); ++p) *p = std::move(p[1]);
    pop_back();
    return position;
  }

  T* erase(T* first, T* last) {
    if (first == last) return first;
    const unsigned removed = static_cast<unsigned>(last - first);
    T* out = first;
    for (T* p = last; p < end(); ++p, ++out) *out = std::move(*p);
    DestroyRange(out, removed);
    m_uSize -= removed;
    return first;
  }

  void clear() {
    DestroyRange(m_pBuffer, m_uSize);
    m_uSize = 0;
  }

  // Raises the capacity to exactly count; never shrinks.
  bool reserve(unsigned count) { return m_uCapacity >= count || Grow(count); }

  bool resize(unsigned count) {
    if (count <= m_uSize) {
      DestroyRange(m_pBuffer + count, m_uSize - count);
    } else {
      if (!reserve(count)) return false;
      // Numbers start as zero bits: one block fill, not a store per element
      // (a byte array read from an archive is megabytes long).
      if constexpr (std::is_arithmetic_v<T>)
        std::memset(static_cast<void*>(m_pBuffer + m_uSize), 0, size_t(count - m_uSize) * sizeof(T));
      else
        for (unsigned i = m_uSize; i < count; ++i) ::new (static_cast<void*>(m_pBuffer + i)) T();
    }
    m_uSize = count;
    return true;
  }

  bool resize(unsigned count, const T& value) {
    if (count <= m_uSize) {
      DestroyRange(m_pBuffer + count, m_uSize - count);
      m_uSize = count;
      return true;
    }
    if (m_uCapacity < count && Contains(&value)) {
      T copy(value);
      return resize(count, copy);
    }
    if (!reserve(count)) return false;
    for (unsigned i = m_uSize; i < count; ++i) ::new (static_cast<void*>(m_pBuffer + i)) T(value);
    m_uSize = count;
    return true;
  }

  bool assign(unsigned count, const T& value) {
    if (Contains(&value)) {
      T copy(value);
      return assign(count, copy);
    }
    clear();
    if (!reserve(count)) return false;
    for (unsigned i = 0; i < count; ++i) ::new (static_cast<void*>(m_pBuffer + i)) T(value);
    m_uSize = count;
    return true;
  }

  void swap(CGrowableArray& other) noexcept {
    std::swap(m_uSize, other.m_uSize);
    std::swap(m_uCapacity, other.m_uCapacity);
    std::swap(m_pBuffer, other.m_pBuffer);
    m_store.Swap(other.m_store);
  }

  // Shrinks the buffer to the size (frees it when empty, unless locked).
  bool MinimizeCapacity() {
    if (m_uSize >= m_uCapacity) return true;
    if (m_uSize != 0) return Grow(m_uSize);
    m_store.Free(m_pBuffer);
    m_pBuffer = nullptr;
    m_uCapacity = 0;
    return true;
  }

  // Own allocator of CGrowableArrayWithAllocator; set it while the buffer is null.
  void SetAllocator(IAllocator* allocator)
    requires requires(Store s) { s.m_pAllocator; }
  {
    m_store.m_pAllocator = allocator;
  }
  IAllocator* GetAllocator() const
    requires requires(Store s) { s.m_pAllocator; }
  {
    return m_store.m_pAllocator;
  }

 private:
  bool Contains(const T* p) const {
    return m_pBuffer && reinterpret_cast<uintptr_t>(p) >= reinterpret_cast<uintptr_t>(m_pBuffer) &&
           reinterpret_cast<uintptr_t>(p) < reinterpret_cast<uintptr_t>(m_pBuffer + m_uCapacity);
  }

  // Reallocates to exactly capacity elements (also shrinking, for
  // MinimizeCapacity); the array is unchanged on failure.
  bool Grow(unsigned capacity) {
    void* p = m_store.Reallocate(m_pBuffer, static_cast<size_t>(capacity) * sizeof(T), kAlignment);
    if (!p) return false;
    m_pBuffer = static_cast<T*>(p);
    m_uCapacity = capacity;
    return true;
  }

  // The growth of push_back and the single insert.
  bool GrowForOne() {
    if (m_uSize >= 0x80000000u) return false;
    const unsigned twice = m_uSize * 2;
    const unsigned wanted = twice < 16 ? 16 : twice;
    return m_uCapacity >= wanted || Grow(wanted);
  }

  template <class V>
  bool EmplaceBack(V&& value) {
    if (m_uSize == m_uCapacity) {
      if (Contains(&value)) {
        T copy(std::forward<V>(value));
        return EmplaceBack(std::move(copy));
      }
      if (!GrowForOne()) return false;
    }
    ::new (static_cast<void*>(m_pBuffer + m_uSize)) T(std::forward<V>(value));
    ++m_uSize;
    return true;
  }

  template <class V>
  T* InsertOne(unsigned index, V&& value) {
    if (m_uSize == m_uCapacity && !GrowForOne()) return nullptr;
    T* position = m_pBuffer + index;
    if (index == m_uSize) {
      ::new (static_cast<void*>(position)) T(std::forward<V>(value));
    } else if constexpr (std::is_trivially_copyable_v<T>) {
      std::memmove(static_cast<void*>(position + 1), position, sizeof(T) * (m_uSize - index));
      ::new (static_cast<void*>(position)) T(std::forward<V>(value));
    } else {
      ::new (static_cast<void*>(m_pBuffer + m_uSize)) T(std::move(m_pBuffer[m_uSize - 1]));
      for (unsigned i = m_uSize - 1; i > index; --i) m_pBuffer[i] = std::move(m_pBuffer[i - 1]);
      *position = std::forward<V>(value);
    }
    ++m_uSize;
    return position;
  }

  bool InsertCount(unsigned index, unsigned count, const T& value) {
    if (count > 0xFFFFFFFFu - m_uSize) return false;
    const unsigned newSize = m_uSize + count;
    if (newSize > m_uCapacity) {
      const uint64_t twice = static_cast<uint64_t>(m_uSize) * 2;
      const unsigned wanted = twice > newSize ? static_cast<unsigned>(twice > 0xFFFFFFFFu ? newSize : twice) : newSize;
      if (!Grow(wanted)) return false;
    }
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memmove(static_cast<void*>(m_pBuffer + index + count), m_pBuffer + index, sizeof(T) * (m_uSize - index));
      for (unsigned i = 0; i < count; ++i) ::new (static_cast<void*>(m_pBuffer + index + i)) T(value);
    } else {
      // Move the tail up, last first: slots at or past the old size are raw.
      for (unsigned i = m_uSize; i-- > index;) {
        if (i + count >= m_uSize)
          ::new (static_cast<void*>(m_pBuffer + i + count)) T(std::move(m_pBuffer[i]));
        else
          m_pBuffer[i + count] = std::move(m_pBuffer[i]);
      }
      for (unsigned i = index; i < index + count; ++i) {
        if (i < m_uSize)
          m_pBuffer[i] = value;
        else
          ::new (static_cast<void*>(m_pBuffer + i)) T(value);
      }
    }
    m_uSize = newSize;
    return true;
  }

  static void CopyConstructRange(T* to, const T* from, unsigned count) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (count) std::memcpy(static_cast<void*>(to), from, sizeof(T) * count);
    } else {
      for (unsigned i = 0; i < count; ++i) ::new (static_cast<void*>(to + i)) T(from[i]);
    }
  }

  static void DestroyRange(T* first, unsigned count) {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (unsigned i = 0; i < count; ++i) first[i].~T();
  }

  unsigned m_uSize;
  unsigned m_uCapacity;
  T* m_pBuffer;
  [[no_unique_address]] Store m_store;
};

// The same container with an allocator of its own (the memory-image
// archive's memory block): bytes aligned to 256 by default.
template <class T, unsigned N = 256, unsigned M = 0, class Alloc = _FwAllocator>
using CGrowableArrayWithAllocator = CGrowableArray<T, N, M, Alloc, detail::OwnAllocatorStore<Alloc>>;

}  // namespace ORV
