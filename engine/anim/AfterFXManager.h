// ORV::AfterFXManager: the list of after effects a render pipeline holds,
// and their creation by class id through TRegistry<AfterFXBase>, where the
// seven effect classes are registered at start-up.
#pragma once

#include "engine/anim/AfterFXBase.h"
#include "orv/Manager.h"
#include "orv/Registry.h"

namespace ORV {

class ORV_API AfterFXManager : public TManager<AfterFXBase> {
 public:
  // A new effect with one reference owned by the caller; null for an
  // unregistered id or without memory.
  static AfterFXBase* Create(unsigned classId);
};

// Registers the seven after-effect classes (repeated calls change nothing).
ORV_API void RegisterAfterEffectClasses();

}  // namespace ORV
