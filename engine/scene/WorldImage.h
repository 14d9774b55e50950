// Memory-image walks of the worlds, registered beside the world classes
// (SceneImageClasses.h) rather than declared in them.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

class Object;
class GArchive;

// A CGenericWorld's walk; answers its image size, 176.
ORV_API unsigned WalkGenericWorldImage(Object& object, GArchive& archive);

}  // namespace ORV
