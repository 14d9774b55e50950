// Shared libraries loaded at run time.
#pragma once

#include "pl/export.h"

namespace pl {

struct Module;

// Finds a library that is already loaded in the process by its name or
// path, compared case-insensitively on the base name, with or without the
// "lib" prefix and ".so"/".dll" suffix. Never loads anything. A null or
// empty name answers the program itself. The handle holds a reference:
// ModuleUnload may be called on it, but need not be.
PL_API Module* ModuleFind(const char* name);
// Loads the library at path (an explicit path: the search path is never used
// for a name without "/"), or null; ModuleLastError tells why.
PL_API Module* ModuleLoad(const char* path);
PL_API void ModuleUnload(Module* module);
PL_API void* ModuleSymbol(Module* module, const char* name);
PL_API const char* ModuleLastError();
// Full path of the running program, and of the library holding an address.
PL_API bool ExecutablePath(char* buffer, unsigned capacity);
PL_API bool ModulePathOf(const void* address, char* buffer, unsigned capacity);

}  // namespace pl
