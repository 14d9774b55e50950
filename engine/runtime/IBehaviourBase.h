// ORV::IBehaviourBase: the object a behaviour plug-in module makes, and the
// module's two C exports that make and destroy it. Declared by the engine,
// implemented by the plug-in; the engine calls Update once per frame while
// the behaviour IsEnabled.
#pragma once

#include <cstdint>

#include "orv/Memory.h"
#include "orv/Object.h"

namespace ORV {

class CEngine;

class IBehaviourBase : public Object {
 public:
  // 1 success.
  virtual int32_t Init(CEngine* engine) = 0;
  virtual int32_t Update(float time, float elapsed) = 0;
  virtual int32_t Terminate() = 0;
  // A named auxiliary interface in *out; 0 when the name is not known.
  virtual int32_t GetInterface(const char* name, void** out) = 0;
  virtual void SetEngine(CEngine* engine) { m_pEngine = engine; }
  virtual void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  virtual bool IsEnabled() const { return m_bEnabled; }

  IAllocator* GetAllocator() const { return m_pAllocator; }
  CEngine* GetEngine() const { return m_pEngine; }

 protected:
  explicit IBehaviourBase(IAllocator* allocator) : m_pAllocator(allocator), m_bEnabled(true), m_pEngine(nullptr) {}

  IAllocator* m_pAllocator;  // the one handed to CreateInterface
  bool m_bEnabled;
  CEngine* m_pEngine;
};

// The plug-in's exports (C linkage, looked up by name).
extern "C" {
// Makes the behaviour object with one reference in *out (null when it cannot).
typedef bool (*PFN_CreateInterface)(IBehaviourBase** out, IAllocator* allocator);
// Drops one reference of *object and sets the pointer to null.
typedef void (*PFN_DestroyInterface)(IBehaviourBase** object);
}

}  // namespace ORV
