// The reference-counted base of engine objects.
//
// A new object holds one reference. Holders take references with AddRef and
// drop them with Release (interlocked); the holder that drops the last one
// calls the deallocator the object itself names (GetDeallocatorFunc), so a
// class can route its destruction elsewhere (release queue, pool). Objects
// are allocated through the engine allocator as object blocks (GMemNew);
// the default deallocator destroys the object and frees its block unless
// the block lies in locked memory (a loaded memory image).
#pragma once

#include <cstdint>

#include "orv/ClassIds.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace ORV {

class GArchive;
class ArchiveStream;

class ORV_API Object {
 public:
  using DeallocatorFunc = void (*)(const Object*);

  virtual ~Object();
  // Memory-image walk; answers the size of the base's image (8).
  virtual unsigned Serialize(GArchive& archive);
  virtual void Dump() const;
  // 0 for the base; derived classes answer their id (ClassIds.h).
  virtual unsigned GetClassId() const;
  virtual DeallocatorFunc GetDeallocatorFunc() const;
  // Copies this object's fields into target (the base has none).
  virtual void Copy(Object& target) const;
  // Fills target as an instance sharing this object's data.
  virtual void Instance(Object& target) const;

  int GetRefCounter() const { return __atomic_load_n(&m_iRefCounter, __ATOMIC_SEQ_CST); }
  // Takes a reference.
  void AddRef() const { __atomic_add_fetch(&m_iRefCounter, 1, __ATOMIC_SEQ_CST); }
  // Drops a reference; the last one releases the object through its own
  // deallocator. The object must not be used afterwards.
  void Release() const {
    if (__atomic_sub_fetch(&m_iRefCounter, 1, __ATOMIC_SEQ_CST) == 0) GetDeallocatorFunc()(this);
  }

  // Destroys the object and returns its block to the engine allocator
  // (object block) unless the block is locked memory. Nothing for null.
  static void DefaultDeallocatorFunc(const Object* object);

  // Stream-archive part of the base: no fields; answers type id
  // ClassId::Object, code 0, no message.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

  // Sends "Thread 0x%08x - %s - Address: 0x%p, Type: %s, RefCount: %d \n"
  // to the report hook.
  void DumpRefCounter(const char* tag) const;
  void EnableRefCounterAutoDump(bool enable);

  // ---- instance registry (debugging object lifetimes)
  static void EnableInstancesRegistry(bool enable);
  static void DisableMemLeaksCheck();
  static void SetMaxDumpedObjectsNumber(unsigned count);
  static int GetTimesObjectInstanced();

 protected:
  Object() : m_iRefCounter(1) {}
  // Memory-image construction: the count stays as loaded.
  explicit Object(GArchive&) {}
  // A copy is a new object with its own single reference.
  Object(const Object&) : m_iRefCounter(1) {}
  Object& operator=(const Object&) { return *this; }

 private:
  friend struct ObjectRegistryAccess;
  void DumpRefCounter(const char* tag, unsigned count) const;
  static void NotifyInstanceCreation(const Object* object);
  static void NotifyInstanceDestruction(const Object* object);
  static void EnableInstanceRefCounterAutoDump(const Object* object, bool enable);
  static bool IsInstanceRefCounterAutoDumpEnabled(const Object* object);

  mutable int32_t m_iRefCounter;
};

// Drops the reference held in pointer (when not null) and clears it.
template <class T>
inline void ReleaseAndClear(T*& pointer) {
  if (pointer) {
    T* p = pointer;
    pointer = nullptr;
    p->Release();
  }
}

}  // namespace ORV
