// ORV::CSkeletonManager: the reference-holding list of skeletons, and the
// one place skeletons are created.
#pragma once

#include "engine/anim/Skeleton.h"
#include "orv/ArchiveCollections.h"
#include "orv/Manager.h"

namespace ORV {

class ORV_API CSkeletonManager : public TManager<CSkeleton> {
 public:
  CSkeletonManager() {}
  CSkeletonManager(const CSkeletonManager& other) : TManager<CSkeleton>(other) {}
  CSkeletonManager& operator=(const CSkeletonManager& other) {
    TManager<CSkeleton>::operator=(other);
    return *this;
  }
  unsigned GetClassId() const { return ClassId::CSkeletonManager; }
  // A new empty skeleton with one reference, or null without memory.
  static CSkeleton* Create();
};

}  // namespace ORV
