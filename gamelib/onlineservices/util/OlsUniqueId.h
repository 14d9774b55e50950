// The machine's unique id: a 19-character text "xxxx-xxxx-xxxx-xxxx" kept
// in a small owner-only file of the settings folder, made once and handed
// out as its 16 characters without the hyphens.
#pragma once
#include <string>

namespace OnlineSvc {

// The file the id lives in: <settings folder>/MachineId.
std::string MachineUniqueIdPath();
// For tests and tools: the file to use instead (empty: the default).
void SetMachineUniqueIdPath(const std::string& path);

// The 16-character id; a missing or malformed file gets a new id.
std::string GetMachineUniqueId();

// The replaceable hook the usage report calls.
using MachineUniqueIdFn = std::string (*)();
extern MachineUniqueIdFn g_getMachineUniqueId;

}  // namespace OnlineSvc
