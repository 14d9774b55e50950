// The render library's factory registrations. The game module registers
// its classes once when it starts (the wheel contact patches, the world
// class, the after-effect, flare and heat-distortion section kinds, the
// render function, the scene kinds and the sorting plug-ins); every
// world's constructor registers the built-in section kinds and the
// sorters, each entry at most once per process.
#pragma once

#include <cstdint>

namespace RenderLib {

// Module start-up: safe to call again (entries are replaced by the same).
void RegisterModuleClasses();
// Module shutdown: takes the world class out of the engine's registry and
// frees the render library's own registries (their entries point into
// the module). A later RegisterModuleClasses makes them anew.
void ReleaseModuleClasses();
// World start-up: each entry once per process, guarded by a bit of its own.
void RegisterWorldClasses();
// The bits of the world start-up entries registered so far (section kinds
// in bits 0-8 in their order, sorters in bits 9-11).
uint32_t GetWorldRegistrationMask();

}  // namespace RenderLib
