// ORV::CAnimatorBTechniqueManager: a list of blending techniques, and
// creation of techniques by class id through their registry.
#pragma once

#include "engine/anim/Animator.h"
#include "orv/Manager.h"

namespace ORV {

class ORV_API CAnimatorBTechniqueManager : public TManager<CAnimator::IBTechnique> {
 public:
  // A new technique without an owner (one reference); null for an id the
  // registry does not hold, or without memory.
  static CAnimator::IBTechnique* Create(unsigned int classId);
};

}  // namespace ORV
