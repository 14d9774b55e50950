// The platform layer's library. Its parts live in the files beside this one.
#include "pl/export.h"

extern "C" PL_API const char* OrvPlatformName() { return "OrvPlatform (Linux)"; }
