// The process-wide allocator: creation (default or replacement module),
// reference counting through GMem tokens, the default heap allocator and the
// C entry points.
#include "orv/Memory.h"

#include <cstdlib>
#include <cstring>

#include "orvsdk/core/src/AllocatorCreation.h"
#include "pl/memory.h"
#include "pl/module.h"

namespace ORV {

// ---------------------------------------------------------------- creation

namespace AllocatorCreation {

namespace {

using CreateFunc = IAllocator* (*)();
using DestroyFunc = void (*)(IAllocator*);
using GetNameFunc = const void* (*)();

// The replacement module named in the environment, when it is loaded.
// The engine never loads it itself, and gives back the reference that the
// lookup takes once it has called the module, so that the module stays
// exactly as long as whoever loaded it keeps it.
pl::Module* FindNamedModule() {
  char name[kNameCapacity];
  size_t length = 0;
  if (!pl::GetEnv(kEnvironmentName, name, sizeof name, &length)) return nullptr;
  if (length == 0 || length >= kNameCapacity) return nullptr;
  return pl::ModuleFind(name);
}

}  // namespace

IAllocator* Create(State& state) {
  if (pl::Module* module = FindNamedModule()) {
    auto create = reinterpret_cast<CreateFunc>(pl::ModuleSymbol(module, "AllocatorCreate"));
    auto destroy = reinterpret_cast<DestroyFunc>(pl::ModuleSymbol(module, "AllocatorDestroy"));
    if (create && destroy) {
      if (auto getName = reinterpret_cast<GetNameFunc>(pl::ModuleSymbol(module, "AllocatorGetName"))) getName();
      state.defaultAllocator = false;
      IAllocator* allocator = create();
      pl::ModuleUnload(module);
      return allocator;
    }
    pl::ModuleUnload(module);
  }
  state.defaultAllocator = true;
  void* block = std::malloc(sizeof(CDefaultAllocator));
  if (!block) return nullptr;
  return ::new (block) CDefaultAllocator();
}

void Destroy(State& state, IAllocator* allocator) {
  if (!allocator) return;
  if (state.defaultAllocator) {
    allocator->~IAllocator();
    std::free(allocator);
    return;
  }
  if (pl::Module* module = FindNamedModule()) {
    if (auto destroy = reinterpret_cast<DestroyFunc>(pl::ModuleSymbol(module, "AllocatorDestroy")))
      destroy(allocator);
    pl::ModuleUnload(module);
  }
}

State& ProcessState() {
  static State state;
  return state;
}

}  // namespace AllocatorCreation

// ---------------------------------------------------------------- IAllocator

constinit AllocatorSlot g_allocatorSlot{nullptr, &g_allocatorSlot};

IAllocator*& IAllocator::Instance() {
  // Created once (the first call comes from the static initialisers); the
  // slot says which allocator is the default one, for the ProcessAllocator functions.
  static const bool s_created = [] {
    IAllocator* allocator = CreateOrDestroy(nullptr);
    if (allocator && AllocatorCreation::ProcessState().defaultAllocator) g_allocatorSlot.builtin = allocator;
    g_allocatorSlot.current = allocator;
    return true;
  }();
  (void)s_created;
  return g_allocatorSlot.current;
}

IAllocator* IAllocator::CreateOrDestroy(IAllocator* allocator) {
  if (!allocator) return AllocatorCreation::Create(AllocatorCreation::ProcessState());
  AllocatorCreation::Destroy(AllocatorCreation::ProcessState(), allocator);
  return nullptr;
}

// Tokens are made and dropped on any thread that creates engine singletons,
// so the counter changes atomically.
void IAllocator::IAllocatorAddRef() {
  IAllocator* allocator = Instance();
  if (allocator) __atomic_add_fetch(&allocator->m_uRefCounter, 1u, __ATOMIC_SEQ_CST);
}

void IAllocator::IAllocatorRelease() {
  IAllocator*& instance = Instance();
  IAllocator* allocator = instance;
  if (!allocator) return;
  if (__atomic_sub_fetch(&allocator->m_uRefCounter, 1u, __ATOMIC_SEQ_CST) == 0) {
    if (g_allocatorSlot.builtin == allocator) g_allocatorSlot.builtin = &g_allocatorSlot;
    CreateOrDestroy(allocator);
    instance = nullptr;
  }
}

// ---------------------------------------------------------------- CDefaultAllocator

// The key function: the table of virtual operations lives here.
CDefaultAllocator::~CDefaultAllocator() {}

// ---------------------------------------------------------------- slow paths

namespace ProcessAllocator {

void* AllocSlow(size_t size, const char* file, unsigned line, const char* function, int type) {
  IAllocator* allocator = IAllocator::Instance();
  return allocator ? allocator->Alloc(size, file, line, function, type) : nullptr;
}

void* CallocSlow(size_t count, size_t size, const char* file, unsigned line, const char* function) {
  IAllocator* allocator = IAllocator::Instance();
  return allocator ? allocator->Calloc(count, size, file, line, function) : nullptr;
}

void* ReallocSlow(void* block, size_t size, const char* file, unsigned line, const char* function) {
  IAllocator* allocator = IAllocator::Instance();
  return allocator ? allocator->Realloc(block, size, file, line, function) : nullptr;
}

void DeallocSlow(void* block, const char* file, unsigned line, const char* function, int type) {
  if (!block) return;
  if (IAllocator* allocator = IAllocator::Instance()) allocator->Dealloc(block, file, line, function, type);
}

void* MemAlignSlow(size_t size, size_t alignment, const char* file, unsigned line, const char* function, int type) {
  IAllocator* allocator = IAllocator::Instance();
  return allocator ? allocator->MemAlign(size, alignment, file, line, function, type) : nullptr;
}

void* MemAlignReallocSlow(void* block, size_t size, size_t alignment, const char* file, unsigned line,
                          const char* function) {
  IAllocator* allocator = IAllocator::Instance();
  return allocator ? allocator->MemAlignRealloc(block, size, alignment, file, line, function) : nullptr;
}

void MemAlignFreeSlow(void* block, const char* file, unsigned line, const char* function, int type) {
  if (!block) return;
  if (IAllocator* allocator = IAllocator::Instance()) allocator->MemAlignFree(block, file, line, function, type);
}

}  // namespace ProcessAllocator

// ---------------------------------------------------------------- GMem

GMem::GMem() {
  MemoryManagerAddRef();
  IAllocator::IAllocatorAddRef();
}

GMem::GMem(const GMem&) {
  MemoryManagerAddRef();
  IAllocator::IAllocatorAddRef();
}

GMem::~GMem() {
  IAllocator::IAllocatorRelease();
  MemoryManagerRelease();
}

// Constructed before, and destroyed after, the library's other statics, so
// static engine objects can still give their memory back at unload.
GMem gmem __attribute__((init_priority(101)));

}  // namespace ORV

// ---------------------------------------------------------------- C entry points

extern "C" {

void* LegacyCOrvMAlloc(size_t size) {
  return ORV::ProcessAllocator::Alloc(size, "", 0, "", ORV::eAllocType_Untyped);
}

void* LegacyCOrvCAlloc(size_t count, size_t size) { return ORV::ProcessAllocator::Calloc(count, size, "", 0, ""); }

void* LegacyCOrvReAlloc(void* block, size_t size) {
  if (!block || !ORV::IsMemoryLocked(block)) return ORV::ProcessAllocator::Realloc(block, size, "", 0, "");
  // A locked block stays where it is: hand out a copy instead.
  if (size == 0) return nullptr;
  void* copy = ORV::ProcessAllocator::Alloc(size, "", 0, "", ORV::eAllocType_Untyped);
  if (!copy) return nullptr;
  std::memcpy(copy, block, ORV::GetMemoryLockedCopySize(block, size));
  return copy;
}

void LegacyCOrvFree(void* block) {
  if (!ORV::IsMemoryLocked(block)) ORV::ProcessAllocator::Dealloc(block, "", 0, "", ORV::eAllocType_Untyped);
}

}  // extern "C"
