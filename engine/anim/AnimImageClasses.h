// Registration of the animation classes' memory-image walks: tracks of
// every kind, animations, animators and their blending technique,
// skeletons, bones and software skinning data. Repeated calls change
// nothing.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

ORV_API void RegisterAnimationImageClasses();

}  // namespace ORV
