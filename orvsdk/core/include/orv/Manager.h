// The engine's list of reference-counted objects of one kind.
//
// A manager holds one reference on every object it lists, in insertion
// order, and drops it when the object leaves the list or when the manager is
// destroyed. The same object may be listed more than once (once per Add),
// with one reference per listing. Lookups by name or id belong to the
// derived managers. A manager is not locked: its owner serialises access.
#pragma once

#include <type_traits>

#include "orv/GrowableArray.h"
#include "orv/Object.h"

namespace ORV {

class GArchive;
class ArchiveStream;

template <class T>
class TManager {
 public:
  static constexpr unsigned int INVALID_INDEX = 0xFFFFFFFFu;

  TManager() {}
  // Memory-image construction: the list keeps what the loaded image holds.
  explicit TManager(GArchive& archive) : m_objects(archive) {}

  virtual ~TManager() {
    ReleaseEntries();
    m_objects.clear();
  }

  // Memory-image walk; answers the size of the manager's image. The walk
  // of the listed objects comes with the memory-image archive.
  virtual unsigned int Serialize(GArchive&) { return 16; }

  // Takes a reference on object and appends it. No test for duplicates; a
  // null pointer must not be passed.
  void Add(const T* object) {
    object->AddRef();
    if (!m_objects.push_back(const_cast<T*>(object))) object->Release();
  }

  bool Contains(const T* object) const { return Find(object) != INVALID_INDEX; }

  // No range test.
  T* GetAt(unsigned int i) const { return m_objects[i]; }
  unsigned int GetSize() const { return m_objects.size(); }

  // Raises the capacity to exactly n when below; never lowers it.
  void Reserve(unsigned int n) { m_objects.reserve(n); }

  // No range test.
  void SwapElem(unsigned int i, unsigned int j) {
    T* held = m_objects[i];
    m_objects[i] = m_objects[j];
    m_objects[j] = held;
  }

  // Drops the first listing of object (order of the rest kept); false and no
  // change when it is not listed.
  bool RemoveIfContained(const T* object) {
    const unsigned int index = Find(object);
    if (index == INVALID_INDEX) return false;
    RemoveByIndex(index);
    return true;
  }

  void Remove(const T* object) { RemoveIfContained(object); }

  // i must be below the count.
  void RemoveByIndex(unsigned int i) {
    T* object = m_objects[i];
    m_objects.erase(m_objects.begin() + i);
    if (object) object->Release();
  }

  // Drops every listing in order; the capacity stays.
  void RemoveAll() {
    ReleaseEntries();
    m_objects.clear();
  }

  void Dump() const {
    for (unsigned int i = 0; i < m_objects.size(); ++i)
      if (m_objects[i]) m_objects[i]->Dump();
  }

 protected:
  // Capacity exactly the source's count; one reference per listing.
  TManager(const TManager& other) {
    m_objects.reserve(other.m_objects.size());
    for (unsigned int i = 0; i < other.m_objects.size(); ++i) Add(other.m_objects[i]);
  }

  TManager& operator=(const TManager& other) {
    if (&other == this) return *this;
    RemoveAll();
    m_objects.reserve(other.m_objects.size());
    for (unsigned int i = 0; i < other.m_objects.size(); ++i) Add(other.m_objects[i]);
    return *this;
  }

  CGrowableArray<T*> m_objects;

 private:
  template <class U>
  friend ArchiveStream& ReadManager(ArchiveStream&, TManager<U>&);
  template <class U>
  friend ArchiveStream& WriteManager(ArchiveStream&, const TManager<U>&);

  unsigned int Find(const T* object) const {
    for (unsigned int i = 0; i < m_objects.size(); ++i)
      if (m_objects[i] == object) return i;
    return INVALID_INDEX;
  }

  // Each entry is cleared before its reference goes, so an object whose
  // destruction looks at this manager sees a consistent list.
  void ReleaseEntries() {
    for (unsigned int i = 0; i < m_objects.size(); ++i) {
      T* object = m_objects[i];
      m_objects[i] = nullptr;
      if (object) object->Release();
    }
  }
};

}  // namespace ORV
