// ORV::CSoundManager: creates sounds by class id through the process-wide
// sound class registry, which RegisterSoundClasses fills with the 2D, 3D
// and stream sounds.
#pragma once

#include "engine/runtime/Sound.h"

namespace ORV {

class ORV_API CSoundManager {
 public:
  // Null for an unknown id or when the allocation fails.
  static ISound* Create(unsigned classId);
};

ORV_API void RegisterSoundClasses();

}  // namespace ORV
