// Creation registries: per family of engine classes, a map from class id
// (ClassIds.h) to the function that creates an object of that class, filled
// by each class at load time and read by archives and factories.
#pragma once

#include <functional>
#include <map>

#include "orv/GrowableArray.h"
#include "orv/Memory.h"
#include "orv/Singleton.h"

namespace ORV {

// The create function of a family: no arguments, a new object with one
// reference or null. A family whose create function differs (the archive
// family takes the archive's name) specialises this before its registry is
// used.
template <class T>
struct RegistryCreateFunc {
  using Type = T* (*)();
};

template <class T>
class ORV_API TRegistry : public TSingleton<TRegistry<T>> {
 public:
  using CreateFunc = typename RegistryCreateFunc<T>::Type;

  TRegistry() {}
  ~TRegistry() override { m_creators.clear(); }

  // A second registration of an id replaces the first. False only when the
  // entry could not be allocated.
  bool Register(unsigned int id, CreateFunc create) {
    try {
      m_creators[id] = create;
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  void Unregister(unsigned int id) { m_creators.erase(id); }
  bool IsRegistered(unsigned int id) const { return m_creators.count(id) != 0; }
  // Null for an unknown id.
  CreateFunc GetCreateFunc(unsigned int id) const {
    auto it = m_creators.find(id);
    return it == m_creators.end() ? nullptr : it->second;
  }
  // Every registered id, in increasing order (the array is emptied first and
  // its capacity raised to exactly the number of ids when below).
  void GetRegisteredIds(CGrowableArray<unsigned int>& ids) const {
    ids.clear();
    ids.reserve(static_cast<unsigned>(m_creators.size()));
    for (const auto& entry : m_creators) ids.push_back(entry.first);
  }

 private:
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  GMem m_gmem;  // keeps the allocator alive while the map lives
  std::map<unsigned int, CreateFunc, std::less<unsigned int>,
           StlAllocator<std::pair<const unsigned int, CreateFunc>>>
      m_creators;
};

}  // namespace ORV
