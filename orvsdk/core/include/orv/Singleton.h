// Process-wide services created on first use through the engine allocator
// and released explicitly at shutdown. A released singleton is not created
// again: GetInstance answers null from then on.
//
// One instance per process: the template is exported, so an instantiation
// over an exported class (ORV_API) has one m_poSingleton shared by the
// engine and the game module. Instantiate it only over exported classes
// when both sides may call it.
#pragma once

#include <cstdint>
#include <new>

#include "orv/Memory.h"
#include "orv/MemoryLock.h"
#include "orv/OrvExport.h"

namespace ORV {

template <class T>
class ORV_API TSingleton {
 public:
  virtual ~TSingleton() {}

  // The instance, created on the first call; null when its allocation or
  // construction failed (the next call tries again) or once it was released.
  static T* GetInstance() {
    T* instance = m_poSingleton;
    if (instance == Released()) return nullptr;
    if (instance) return instance;
    IAllocator* allocator = IAllocator::Instance();
    void* block = allocator ? allocator->Alloc(sizeof(T), "", 0, "", eAllocType_Object) : nullptr;
    if (!block) {
      m_poSingleton = nullptr;
      return nullptr;
    }
    try {
      instance = ::new (block) T();
    } catch (...) {
      GMemFreeObjectBlock(block);
      return nullptr;
    }
    m_poSingleton = instance;
    return instance;
  }

  // Destroys the instance (its block is freed unless locked) and marks it
  // released; nothing when there is none or it was already released.
  static void ReleaseInstance() {
    T* instance = m_poSingleton;
    if (!instance || instance == Released()) return;
    m_poSingleton = Released();
    instance->~T();
    GMemFreeObjectBlock(instance);
  }

  // Whether ReleaseInstance has run.
  static bool IsReleased() { return m_poSingleton == Released(); }

 protected:
  TSingleton() {}

  // Null, the instance, or the released marker (the pointer value 2).
  inline static T* m_poSingleton = nullptr;

 private:
  static T* Released() { return reinterpret_cast<T*>(static_cast<uintptr_t>(2)); }
};

}  // namespace ORV
