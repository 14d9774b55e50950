// IObject: the root of the game's objects. It carries a list of listeners
// that it notifies with two 32-bit values (the physics component tells the
// race about laps and crashes this way), and a command entry point by name
// that derived classes extend ("Release" here, "SetEvent" in the state
// machine).
//
// Listener lists come from a fixed pool of 60 lists with 120 registrations
// in all; when it is full AddListener reports it and answers false.
#pragma once

#include <cstdint>

#include "libs/genericlib/PooledList.h"

class CVariant;

class IObject {
 public:
  using ListenerList = SKD_PooledList<IObject*>;

  IObject() = default;
  virtual ~IObject();
  IObject(const IObject&) = delete;
  IObject& operator=(const IObject&) = delete;

  // Destroys the object in place and frees its block through EngineDelete
  // (the block itself stays when it lies in locked memory). Only for objects
  // made from the engine allocator.
  virtual void Release();
  // Appends listener once; false when the pool refuses (reported) or listener is null.
  virtual bool AddListener(IObject* listener);
  virtual void RemoveListener(IObject* listener);
  // Gives every registration back; the list record stays with the object.
  virtual void RemoveAllListeners();
  // OnEvent(this, a, b) on each listener in the order of registration.
  virtual void NotifyListeners(int32_t a, int32_t b);
  // "Release" with no parameter releases the object and answers 1; anything
  // else answers 0. Names compare without regard to case.
  virtual int ExecuteCommand(const char* command, int parameterCount, CVariant* firstParameter,
                             void* extra);
  virtual void OnEvent(IObject* sender, int32_t a, int32_t b);

  bool HasListener(const IObject* listener) const;
  uint32_t GetListenerCount() const { return m_poListeners ? m_poListeners->m_uCount : 0; }

 protected:
  ListenerList* m_poListeners = nullptr;
};
