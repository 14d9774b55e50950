// Deferred releases.
//
// In multi-thread mode the update side must not destroy objects that the
// render side may still draw. Holders hand their reference to the queue from
// any thread; the engine carries the releases out once per frame, at a point
// where neither side uses the objects, and once more when it terminates.
#pragma once

#include <type_traits>

#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/Thread.h"

namespace ORV {

class ORV_API ReleaseQueue {
 public:
  // A release function receives the queued argument.
  using ReleaseFunc = void (*)(const void* argument);

  struct ReleaseEntry {
    const void* argument;
    ReleaseFunc release;
  };

  ReleaseQueue();
  // Carries out whatever is still queued.
  ~ReleaseQueue();
  ReleaseQueue(const ReleaseQueue&) = delete;
  ReleaseQueue& operator=(const ReleaseQueue&) = delete;

  // Runs every queued release in queuing order, outside the lock, repeating
  // until nothing is pending (a release may queue further ones). Called by
  // one thread at a time.
  void ExecuteReleaseObjects();
  bool IsEmpty() const;
  // Shrinks both entry arrays to their sizes.
  void MinimizeCapacity();

  // Takes over the holder's reference (an engine object) or queues the
  // object with the given release function (any other type), then clears the
  // holder's pointer. A null pointer queues nothing.
  template <class T>
  void ReleaseObject(T** holder) {
    static_assert(std::is_base_of_v<Object, std::remove_cv_t<T>>,
                  "objects that are not engine objects need their release function");
    m_oLock.Lock();
    QueueLocked(GetObjectInterfaceAddress(*holder), &ReleaseUsingObjectInterface);
    *holder = nullptr;
    m_oLock.Unlock();
  }
  template <class T>
  void ReleaseObject(T** holder, ReleaseFunc release) {
    m_oLock.Lock();
    QueueOne(*holder, release);
    *holder = nullptr;
    m_oLock.Unlock();
  }

  // The same for every pointer of a range, under one lock.
  template <class T>
  void ReleaseObjects(T** holders, unsigned int count) {
    static_assert(std::is_base_of_v<Object, std::remove_cv_t<T>>,
                  "objects that are not engine objects need their release function");
    m_oLock.Lock();
    for (unsigned int i = 0; i < count; ++i) {
      QueueLocked(GetObjectInterfaceAddress(holders[i]), &ReleaseUsingObjectInterface);
      holders[i] = nullptr;
    }
    m_oLock.Unlock();
  }
  template <class T>
  void ReleaseObjects(T** holders, unsigned int count, ReleaseFunc release) {
    m_oLock.Lock();
    for (unsigned int i = 0; i < count; ++i) {
      QueueOne(holders[i], release);
      holders[i] = nullptr;
    }
    m_oLock.Unlock();
  }

  // Queues one release of argument (nothing for a null argument).
  void Queue(const void* argument, ReleaseFunc release);

  // Drops one reference of an engine object (the argument is its Object
  // part); the last reference runs the object's own deallocator. Also the
  // release function of reference-counted archive types.
  static void ReleaseUsingObjectInterface(const void* object);

 private:
  static const void* GetObjectInterfaceAddress(const Object* object) { return object; }
  template <class T>
  void QueueOne(T* pointer, ReleaseFunc release) {
    if constexpr (std::is_base_of_v<Object, std::remove_cv_t<T>>)
      QueueLocked(GetObjectInterfaceAddress(pointer), &ReleaseUsingObjectInterface);
    else
      QueueLocked(pointer, release);
  }
  void QueueLocked(const void* argument, ReleaseFunc release);

  CGrowableArray<ReleaseEntry> m_pending;
  CGrowableArray<ReleaseEntry> m_executing;
  mutable CMutex m_oLock;
};

}  // namespace ORV
