// Registration of the scene's memory-image classes (and of the layers
// below it): scene objects, null objects and generic worlds, with the
// managers worlds embed. Repeated calls change nothing.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

ORV_API void RegisterSceneImageClasses();

}  // namespace ORV
