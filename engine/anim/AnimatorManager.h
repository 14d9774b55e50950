// ORV::CAnimatorManager: the reference-holding list of animators a world
// keeps, and the one place animators are created.
#pragma once

#include "engine/anim/Animator.h"
#include "orv/ArchiveCollections.h"
#include "orv/Manager.h"

namespace ORV {

class ORV_API CAnimatorManager : public TManager<CAnimator> {
 public:
  CAnimatorManager() {}
  CAnimatorManager(const CAnimatorManager& other) : TManager<CAnimator>(other) {}
  CAnimatorManager& operator=(const CAnimatorManager& other) {
    TManager<CAnimator>::operator=(other);
    return *this;
  }
  unsigned GetClassId() const { return ClassId::CAnimatorManager; }
  // A new animator with its default technique and one reference, or null.
  static CAnimator* Create();
};

}  // namespace ORV
