// Memory-image walks of the worlds, registered beside the world classes
// (SceneImageClasses.h) rather than declared in them.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

class Object;
class GArchive;

class CWorld;
class CBitArray;

// A set of a sectorized or PVS world at offset: a growable array of bytes.
// Loading refuses a set longer than a list of objects needs.
ORV_API bool WalkWorldImageSet(GArchive& archive, unsigned offset, CBitArray& bits, unsigned objects);

// The world part every world's walk starts with; answers 160.
ORV_API unsigned WalkWorldImagePart(CWorld& world, GArchive& archive);
// A CGenericWorld's walk; answers its image size, 176.
ORV_API unsigned WalkGenericWorldImage(Object& object, GArchive& archive);

}  // namespace ORV
