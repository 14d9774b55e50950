// The game module's load-time registrations, in one function: the name
// hashes other parts compare against (camera types, the pit-box camera,
// the race's input actions, the render library's scenes and functions),
// the module-wide objects (the generic library's list pools, online play's
// track-name map, the race scene's random seed), the creators of the
// module's worlds, render sections, render functions, scenes and plug-ins
// in the engine's registries, the game's camera factory, and the menu
// player's view factories (dialog pages, race pages, online pages).
//
// Counted: the module takes them when its entry point first runs and the
// application again at start-up, so whichever host drives it they exist
// before anything is made from them. The last release removes them in
// reverse order, while the module's code is still loaded.
#pragma once

#include <cstdint>

namespace Shell {

void AcquireModuleRegistrations();
void ReleaseModuleRegistrations();
// How many holders the registrations have (0: not registered).
int ModuleRegistrationHolders();
// The camera type ids in the camera library's registration order, hashed
// at registration (zero before).
uint32_t GetCameraTypeId(int index);
int CameraTypeCount();
// The pit-box camera's name hash.
uint32_t GetBoxCameraId();

}  // namespace Shell
