// ORV::CAnimationManager: the reference-holding list of animations a world
// keeps, and the one place animations are created.
#pragma once

#include "engine/anim/Animation.h"
#include "orv/ArchiveCollections.h"
#include "orv/Manager.h"

namespace ORV {

class ORV_API CAnimationManager : public TManager<CAnimation> {
 public:
  CAnimationManager() {}
  CAnimationManager(const CAnimationManager& other) : TManager<CAnimation>(other) {}
  CAnimationManager& operator=(const CAnimationManager& other) {
    TManager<CAnimation>::operator=(other);
    return *this;
  }
  unsigned GetClassId() const { return ClassId::CAnimationManager; }
  // A new empty animation with one reference, or null without memory.
  static CAnimation* Create();
};

}  // namespace ORV
