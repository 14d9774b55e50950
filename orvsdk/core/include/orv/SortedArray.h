// Ordered containers kept as one sorted CGrowableArray and searched by
// binary search: a set of unique elements and a map from unique keys to
// values. One contiguous buffer, so they can sit in a memory image and be
// searched in place while their buffer is locked.
#pragma once

#include <functional>
#include <new>
#include <utility>

#include "orv/GrowableArray.h"

namespace ORV {

template <class T, class Less = std::less<T>, unsigned N = 0, unsigned M = 0, class Alloc = _FwAllocator>
class SetArray {
 public:
  using Array = CGrowableArray<T, N, M, Alloc>;
  using iterator = T*;
  using const_iterator = const T*;

  SetArray() = default;
  SetArray(const SetArray&) = default;
  SetArray& operator=(const SetArray&) = default;
  explicit SetArray(GArchive& archive) : m_elements(archive) {}

  unsigned size() const { return m_elements.size(); }
  bool empty() const { return m_elements.empty(); }
  T* begin() { return m_elements.begin(); }
  const T* begin() const { return m_elements.begin(); }
  T* end() { return m_elements.end(); }
  const T* end() const { return m_elements.end(); }
  const T& operator[](unsigned i) const { return m_elements[i]; }
  void clear() { m_elements.clear(); }
  void swap(SetArray& other) { m_elements.swap(other.m_elements); }
  bool MinimizeCapacity() { return m_elements.MinimizeCapacity(); }
  T* erase(T* position) { return m_elements.erase(position); }

  // First element not less than key, or end.
  template <class K>
  T* lower_bound(const K& key) {
    return LowerBound(m_elements.begin(), m_elements.size(), key);
  }
  template <class K>
  const T* lower_bound(const K& key) const {
    return LowerBound(m_elements.begin(), m_elements.size(), key);
  }

  template <class K>
  T* find(const K& key) {
    T* it = lower_bound(key);
    return (it != end() && !m_less(key, *it)) ? it : end();
  }
  template <class K>
  const T* find(const K& key) const {
    const T* it = lower_bound(key);
    return (it != end() && !m_less(key, *it)) ? it : end();
  }

  // (position, true) for a new element; (equivalent element, false) when one
  // exists (it stays unchanged); (end, false) when the array could not grow.
  std::pair<T*, bool> insert(const T& value) {
    T* it = lower_bound(value);
    if (it != end() && !m_less(value, *it)) return {it, false};
    T* placed = m_elements.insert(it, value);
    if (!placed) return {end(), false};
    return {placed, true};
  }

 private:
  template <class P, class K>
  P* LowerBound(P* first, unsigned count, const K& key) const {
    while (count > 0) {
      const unsigned half = count / 2;
      if (m_less(first[half], key)) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    return first;
  }

  Array m_elements;
  [[no_unique_address]] Less m_less;
};

template <class K, class V, class Less = std::less<K>, unsigned N = 0, unsigned M = 0, class Alloc = _FwAllocator>
class MapArray {
 public:
  using value_type = std::pair<K, V>;
  using Array = CGrowableArray<value_type, N, M, Alloc>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  MapArray() = default;
  MapArray(const MapArray&) = default;
  MapArray& operator=(const MapArray&) = default;
  explicit MapArray(GArchive& archive) : m_entries(archive) {}

  unsigned size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  value_type* begin() { return m_entries.begin(); }
  const value_type* begin() const { return m_entries.begin(); }
  value_type* end() { return m_entries.end(); }
  const value_type* end() const { return m_entries.end(); }
  void clear() { m_entries.clear(); }
  bool reserve(unsigned count) { return m_entries.reserve(count); }

  value_type* lower_bound(const K& key) { return LowerBound(m_entries.begin(), m_entries.size(), key); }
  const value_type* lower_bound(const K& key) const {
    return LowerBound(m_entries.begin(), m_entries.size(), key);
  }

  value_type* find(const K& key) {
    value_type* it = lower_bound(key);
    return (it != end() && !m_less(key, it->first)) ? it : end();
  }
  const value_type* find(const K& key) const {
    const value_type* it = lower_bound(key);
    return (it != end() && !m_less(key, it->first)) ? it : end();
  }

  // An existing equivalent key gets the entry's key and value: (it, false).
  // A new key is inserted at its sorted place: (it, true). (end, false) when
  // the array could not grow.
  std::pair<value_type*, bool> insert(const value_type& entry) {
    value_type* it = lower_bound(entry.first);
    if (it != end() && !m_less(entry.first, it->first)) {
      it->first = entry.first;
      it->second = entry.second;
      return {it, false};
    }
    value_type* placed = m_entries.insert(it, entry);
    if (!placed) return {end(), false};
    return {placed, true};
  }

  // The hint is only used when it already holds the key; null when the
  // array could not grow.
  value_type* insert(value_type* hint, const value_type& entry) {
    if (hint != end() && hint->first == entry.first) {
      hint->second = entry.second;
      return hint;
    }
    std::pair<value_type*, bool> result = insert(entry);
    return result.first == end() && !result.second ? nullptr : result.first;
  }

  // The value of key, inserted as (key, zero value) when missing. Throws
  // std::bad_alloc when the entry cannot be added.
  V& operator[](const K& key) {
    value_type* it = lower_bound(key);
    if (it != end() && !m_less(key, it->first)) return it->second;
    value_type* placed = m_entries.insert(it, value_type(key, V()));
    if (!placed) throw std::bad_alloc();
    return placed->second;
  }

 private:
  template <class P>
  P* LowerBound(P* first, unsigned count, const K& key) const {
    while (count > 0) {
      const unsigned half = count / 2;
      if (m_less(first[half].first, key)) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    return first;
  }

  Array m_entries;
  [[no_unique_address]] Less m_less;
};

}  // namespace ORV
