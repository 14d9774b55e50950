// Reference-counted pointer whose object and count both live in the
// networking pool. The object is destroyed through its (virtual)
// destructor when the last pointer lets go.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "gamelib/net/transport/NetMemoryManager.h"

namespace NET {

template <class T>
class NetSharedPtr {
 public:
  NetSharedPtr() = default;
  // Adopts an object made by NetNew; a null object or no room for the
  // count leaves the pointer empty (and the object destroyed).
  explicit NetSharedPtr(T* object) { Adopt(object); }
  NetSharedPtr(const NetSharedPtr& o) : m_object(o.m_object), m_count(o.m_count) {
    if (m_count) ++*m_count;
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  NetSharedPtr(const NetSharedPtr<U>& o) : m_object(o.m_object), m_count(o.m_count) {
    if (m_count) ++*m_count;
  }
  NetSharedPtr(NetSharedPtr&& o) noexcept : m_object(o.m_object), m_count(o.m_count) {
    o.m_object = nullptr;
    o.m_count = nullptr;
  }
  ~NetSharedPtr() { Release(); }

  NetSharedPtr& operator=(const NetSharedPtr& o) {
    if (this != &o) {
      T* object = o.m_object;
      int32_t* count = o.m_count;
      if (count) ++*count;
      Release();
      m_object = object;
      m_count = count;
    }
    return *this;
  }
  NetSharedPtr& operator=(NetSharedPtr&& o) noexcept {
    if (this != &o) {
      Release();
      m_object = o.m_object;
      m_count = o.m_count;
      o.m_object = nullptr;
      o.m_count = nullptr;
    }
    return *this;
  }

  void Reset() { Release(); }
  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  int32_t UseCount() const { return m_count ? *m_count : 0; }

  template <class... Args>
  static NetSharedPtr Make(Args&&... args) {
    return NetSharedPtr(NetNew<T>(std::forward<Args>(args)...));
  }

 private:
  template <class U>
  friend class NetSharedPtr;

  void Adopt(T* object) {
    if (!object) return;
    m_count = static_cast<int32_t*>(NetMalloc(sizeof(int32_t)));
    if (!m_count) {
      NetDelete(object);
      return;
    }
    *m_count = 1;
    m_object = object;
  }

  void Release() {
    if (m_count && --*m_count == 0) {
      NetFree(m_count);
      NetDelete(m_object);
    }
    m_object = nullptr;
    m_count = nullptr;
  }

  T* m_object = nullptr;
  int32_t* m_count = nullptr;
};

}  // namespace NET
