// Memory of the save layer: every buffer and object the saves allocate goes
// through these two functions, so the save layer draws on one allocator.
#pragma once

#include <cstddef>
#include <new>

namespace KDSave {

// A 32-byte aligned block, or null when memory is exhausted.
void* Alloc(size_t size);
// Frees a block from Alloc; null is ignored.
void Free(void* block);

// Objects and arrays of objects in such blocks. New answers null (without
// constructing) when memory is exhausted.
template <class T, class... A>
T* New(A&&... args) {
  void* p = Alloc(sizeof(T));
  return p ? new (p) T(static_cast<A&&>(args)...) : nullptr;
}

template <class T>
void Delete(T* object) {
  if (!object) return;
  object->~T();
  Free(object);
}

}  // namespace KDSave
