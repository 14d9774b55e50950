// The database's lists: every array of records is one block of the engine
// allocator, 32-byte aligned, with its element count stored in front of the
// first element. Blocks in locked memory (a loaded memory image) are never
// freed. Objects the database owns one by one come from the same allocator.
#pragma once

#include <cstddef>
#include <utility>

#include "orv/Memory.h"

namespace DB {

constexpr size_t kArrayAlignment = 32;

// count default-constructed elements of T; null when count is 0 or the
// allocator refuses.
template <class T>
T* NewArray(size_t count) {
  if (!count) return nullptr;
  return ORV::GMemNewArray<T>(ORV::gmem, count, kArrayAlignment, __FILE__, __LINE__, __func__);
}

// The count stored in front of an array from NewArray; 0 for null.
template <class T>
size_t ArrayCount(const T* first) {
  return first ? ORV::GMemArrayCount(first) : 0;
}

// Destroys every element and frees the block, then nulls the pointer.
template <class T>
void DeleteArray(T*& first) {
  if (first) ORV::GMemDeleteArray(ORV::gmem, first);
  first = nullptr;
}

// One object from the engine allocator; null when it refuses.
template <class T, class... Args>
T* New(Args&&... args) {
  return ORV::GMemNew<T>(ORV::gmem, __FILE__, __LINE__, __func__, std::forward<Args>(args)...);
}

// Destroys an object from New and frees its block (locked: destroyed only),
// then nulls the pointer.
template <class T>
void Delete(T*& object) {
  if (object) ORV::GMemDelete(ORV::gmem, object);
  object = nullptr;
}

}  // namespace DB
