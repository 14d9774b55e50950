// What the engine exports. Engine code is built with hidden symbols; every
// class or function the launcher or the game module uses is marked ORV_API.
#pragma once

#include "pl/export.h"

#define ORV_API PL_VISIBLE
