// How the generic library takes and gives back memory. Every block comes
// from the engine allocator, never the C heap: objects as object blocks,
// arrays as 32-byte aligned array blocks whose two header words keep the
// element count and the raw block. Memory the engine reports as locked (a
// loaded memory image) is never freed.
#pragma once

#include <cstddef>
#include <utility>

#include "orv/Memory.h"

// Frees an object block (no destructor runs); nothing for null or locked memory.
void EngineDelete(void* block);
// Frees an aligned array block by its first element; nothing for null or locked memory.
void EngineDeleteArray(void* first);

namespace GenericLib {

// One object of T in an object block of the engine allocator; null when the
// allocator refuses.
template <class T, class... Args>
T* EngineNew(Args&&... args) {
  return ORV::GMemNew<T>(ORV::gmem, "", 0, "", std::forward<Args>(args)...);
}

// Destroys an object made by EngineNew and frees its block (locked: destroyed only).
template <class T>
void EngineDestroy(T* object) {
  ORV::GMemDelete(ORV::gmem, object);
}

// count zero-filled elements of T, 32-byte aligned; T must be trivial.
template <class T>
T* EngineNewArray(size_t count) {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
  void* first = ORV::GMemArrayAlloc(count, sizeof(T), 32, "", 0, "");
  if (first) std::memset(first, 0, count * sizeof(T));
  return static_cast<T*>(first);
}

}  // namespace GenericLib
