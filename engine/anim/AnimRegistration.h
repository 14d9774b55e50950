// Registration of the animation classes: creation by class id (tracks,
// blending techniques, bones as scene objects, after effects) and the stream-archive type
// records of tracks, animations, animators, skeletons, bones, their
// managers and the software skinning data. The scene's registrations run these too; repeated calls change
// nothing.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

ORV_API void RegisterAnimationClasses();
ORV_API void RegisterAnimationArchiveTypes();

}  // namespace ORV
