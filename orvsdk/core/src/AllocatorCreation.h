// How the process-wide allocator is made and unmade. Kept apart from
// IAllocator::Instance so that the steps can run on a fresh state (tests
// check the fallbacks without disturbing the live allocator).
#pragma once

#include "orv/Memory.h"

namespace ORV::AllocatorCreation {

// Name of the environment variable that names a replacement module.
constexpr const char* kEnvironmentName = "OrvAllocator";
// Room for the module name, terminator included; a longer value counts as unset.
constexpr unsigned kNameCapacity = 260;

struct State {
  bool defaultAllocator = false;  // set when Create fell back to CDefaultAllocator
};

// The allocator of an already-loaded module named by "OrvAllocator" that
// exports AllocatorCreate and AllocatorDestroy; otherwise a CDefaultAllocator
// on the C heap (null only when that allocation fails).
IAllocator* Create(State& state);
// Gives the allocator back the way Create made it.
void Destroy(State& state, IAllocator* allocator);

// The state behind IAllocator::Instance.
State& ProcessState();

}  // namespace ORV::AllocatorCreation
