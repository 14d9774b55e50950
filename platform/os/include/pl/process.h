// Starting other programs: finding one on the search path and starting it
// with an argument vector. Nothing goes through a shell, so no text handed
// in is ever read as a command.
#pragma once

#include <string>
#include <vector>

#include "pl/export.h"

namespace pl {

// The full path of an executable file named name in a folder of $PATH;
// empty when there is none (or name holds a '/').
PL_API std::string FindProgramOnPath(const char* name);

// Starts program (a path, or a name looked up on $PATH) with args as its
// arguments after its own name, and does not wait for it. False when it
// could not be started.
PL_API bool StartProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace pl
