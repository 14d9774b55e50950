// Whether files can be made in a folder: asked before the game counts on
// a save folder it has never written to.
#pragma once

#include "pl/export.h"

namespace pl {

// The folder at path, or, while it does not exist yet, its nearest
// existing parent, is a folder this process may write into (on a file
// system that is not read-only). False when that nearest entry is a file.
PL_API bool CanCreateUnder(const char* path);

}  // namespace pl
