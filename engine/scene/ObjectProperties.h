// Writing a scene object's properties. An object's properties live in its
// user data taken as a property collection (GetObjPropertyByName reads
// them); the setter makes that collection when the object has none.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

class CObject3d;
class GVariant;

// Adds or replaces a property; false for a null name, or when the object's
// user data is of another kind (it is left alone) or no collection can be
// made.
ORV_API bool SetObjPropertyByName(CObject3d& object, const char* name, const GVariant& value);

}  // namespace ORV
