// IKD_RiderResources: what a rider needs of the race's shared resources —
// the models, animators, animations and textures preloaded for the race,
// found by the 64-bit hash of their names, and the loader of animation
// archives. The race resource helper implements it; tests fake it.
#pragma once

#include <cstdint>

namespace ORV {
class CAnimation;
class CAnimator;
class CObject3d;
}  // namespace ORV
class CKD_AnimationSet;

class IKD_RiderResources {
 public:
  virtual ~IKD_RiderResources() = default;

  // An object of the given class in the resource list, or null.
  virtual ORV::CObject3d* FindObject(uint64_t nameHash, uint32_t classId) = 0;
  // A new instance of a shared model (one reference for the caller), or
  // null when none can be made.
  virtual ORV::CObject3d* CreateInstance(ORV::CObject3d* model) = 0;
  virtual ORV::CAnimator* FindAnimator(uint64_t nameHash) = 0;
  // An animation already held by the resources, or null.
  virtual ORV::CAnimation* FindAnimation(uint64_t nameHash) = 0;
  // Loads the scene archive at binPath and copies its first animation's
  // data into `into` (copied = true); false when the archive cannot be
  // loaded. An archive without animations answers true with copied false.
  // The archive memory stays with the resources.
  virtual bool LoadAnimationArchive(const char* binPath, ORV::CAnimation& into, bool& copied) = 0;
  // The race's rider animations, shared by every rider.
  virtual CKD_AnimationSet& GetAnimationSet() = 0;
};
