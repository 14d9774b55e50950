// The object base and its instance registry.
#include "orv/Object.h"

#include <functional>
#include <set>

#include "orv/GArchive.h"
#include "orv/Memory.h"
#include "orv/Report.h"
#include "pl/thread.h"

namespace ORV {

namespace {

// Counters and settings for debugging object lifetimes; every operation
// takes the lock. Created at load time through the engine allocator.
struct InstanceRegistry {
  using AddressSet = std::set<const Object*, std::less<const Object*>, StlAllocator<const Object*>>;

  pl::CriticalSection lock;
  int instances = 0;
  // This and leakCheck are only stored by their setters here; no function in this file reads them
  // back.
  unsigned maxDumped = 5;
  bool enabled = false;
  bool leakCheck = true;
  // Filled and emptied only while enabled is set, whereas instances is counted regardless.
  AddressSet registered;
  AddressSet autoDump;
  int staticUsers = 0;
};

// Null before the static user below is constructed and after it is destroyed. The functions that
// use the registry test for this and then do nothing or return zero or false.
InstanceRegistry* s_registry = nullptr;

// Holds the registry lock for a scope. The pointer is read once, so that the destructor leaves the
// same lock the constructor entered.
struct RegistryLock {
  RegistryLock() : registry(s_registry) {
    if (registry) registry->lock.Enter();
  }
  ~RegistryLock() {
    if (registry) registry->lock.Leave();
  }
  InstanceRegistry* registry;
};

// The library's own static user of the registry.
struct RegistryStaticUser {
  RegistryStaticUser() {
    if (!s_registry) s_registry = GMemNew<InstanceRegistry>(gmem, "", 0, "");
    if (s_registry) ++s_registry->staticUsers;
  }
  ~RegistryStaticUser() {
    if (s_registry && --s_registry->staticUsers == 0) {
      GMemDelete(gmem, s_registry);
      s_registry = nullptr;
    }
  }
};
// Priority 102 places it after gmem, which has 101. It is therefore destroyed first, while the
// allocator that must take the registry's memory back is still referenced.
RegistryStaticUser s_registryUser __attribute__((init_priority(102)));

}  // namespace

Object::~Object() {}

// The class id word at 0 belongs to the archive; the reference count at 4
// is written as it stands and not read back: a loaded object's count is
// that of its native holders.
unsigned Object::Serialize(GArchive& archive) {
  if (archive.IsBuilding()) {
    uint32_t count = static_cast<uint32_t>(GetRefCounter());
    archive.Plain(4, count);
  } else {
    archive.Blank(4);
  }
  // Two 32-bit words: the class id at 0 and the reference count at 4. The size is the same in
  // every archive mode.
  return 8;
}

void Object::Dump() const {}

unsigned Object::GetClassId() const { return 0; }

Object::DeallocatorFunc Object::GetDeallocatorFunc() const { return &Object::DefaultDeallocatorFunc; }

void Object::Copy(Object&) const {}

void Object::Instance(Object&) const {}

void Object::DefaultDeallocatorFunc(const Object* object) {
  if (!object) return;
  // The block starts at the most derived object.
  void* block = const_cast<void*>(dynamic_cast<const void*>(object));
  // The block address has to be taken before this call, since dynamic_cast needs a live object.
  // The two addresses can differ when Object is not the first base of the derived class. The
  // destructor is called explicitly because the memory is returned separately below.
  const_cast<Object*>(object)->~Object();
  GMemFreeObjectBlock(block);
}

SerializeResult Object::Load(ArchiveStream&, unsigned) { return SerializeResult{ClassId::Object, 0, nullptr}; }

SerializeResult Object::Save(ArchiveStream&) const { return SerializeResult{ClassId::Object, 0, nullptr}; }

void Object::DumpRefCounter(const char* tag) const {
  DumpRefCounter(tag, static_cast<unsigned>(GetRefCounter()));
}

void Object::DumpRefCounter(const char* tag, unsigned count) const {
  // The type is printed as a fixed text, and a null tag as an empty one.
  Report("Thread 0x%08x - %s - Address: 0x%p, Type: %s, RefCount: %d \n", pl::CurrentThreadId(), tag ? tag : "",
         static_cast<const void*>(this), "Unknown", static_cast<int>(count));
}

void Object::EnableRefCounterAutoDump(bool) {}

void Object::EnableInstancesRegistry(bool enable) {
  RegistryLock guard;
  if (guard.registry) guard.registry->enabled = enable;
}

void Object::DisableMemLeaksCheck() {
  RegistryLock guard;
  if (guard.registry) guard.registry->leakCheck = false;
}

void Object::SetMaxDumpedObjectsNumber(unsigned count) {
  RegistryLock guard;
  if (guard.registry) guard.registry->maxDumped = count;
}

int Object::GetTimesObjectInstanced() {
  RegistryLock guard;
  // Creations minus destructions, so this is the number of objects now alive among those notified,
  // not a running total.
  return guard.registry ? guard.registry->instances : 0;
}

void Object::NotifyInstanceCreation(const Object* object) {
  RegistryLock guard;
  if (!guard.registry) return;
  ++guard.registry->instances;
  // Objects created while registration is off are not added later when it is turned on.
  if (guard.registry->enabled) guard.registry->registered.insert(object);
}

void Object::NotifyInstanceDestruction(const Object* object) {
  RegistryLock guard;
  if (!guard.registry) return;
  --guard.registry->instances;
  // Erasing an object that was never registered does nothing, so enabling the registry midway is
  // harmless here.
  if (guard.registry->enabled) guard.registry->registered.erase(object);
}

void Object::EnableInstanceRefCounterAutoDump(const Object* object, bool enable) {
  RegistryLock guard;
  if (!guard.registry) return;
  // Both branches can be repeated: the set holds an address once, and erasing an absent one has no
  // effect.
  if (enable)
    guard.registry->autoDump.insert(object);
  else
    guard.registry->autoDump.erase(object);
}

bool Object::IsInstanceRefCounterAutoDumpEnabled(const Object* object) {
  RegistryLock guard;
  return guard.registry && guard.registry->autoDump.count(object) != 0;
}

}  // namespace ORV
