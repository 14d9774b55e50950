// Creation entry points of the animation managers.
#include "engine/anim/AnimTrackManager.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorBTechniqueManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/SkeletonManager.h"
#include "orv/Memory.h"
#include "orv/Registry.h"

namespace ORV {

CAnimation* CAnimationManager::Create() { return GMemNew<CAnimation>(gmem, __FILE__, __LINE__, __func__); }

CAnimator* CAnimatorManager::Create() { return GMemNew<CAnimator>(gmem, __FILE__, __LINE__, __func__); }

CSkeleton* CSkeletonManager::Create() { return GMemNew<CSkeleton>(gmem, __FILE__, __LINE__, __func__); }

// The class id selects a creation function from the track registry. A missing registry or an id
// without a creation function gives null, so callers must test the result before using it.
IAnimTrack* CAnimTrackManager::Create(unsigned int classId) {
  TRegistry<IAnimTrack>* registry = TRegistry<IAnimTrack>::GetInstance();
  auto create = registry ? registry->GetCreateFunc(classId) : nullptr;
  return create ? create() : nullptr;
}

// Same lookup as for tracks, but in the registry of blending techniques, so a technique class must
// be registered there before its id can be created here; otherwise the result is null.
CAnimator::IBTechnique* CAnimatorBTechniqueManager::Create(unsigned int classId) {
  TRegistry<CAnimator::IBTechnique>* registry = TRegistry<CAnimator::IBTechnique>::GetInstance();
  auto create = registry ? registry->GetCreateFunc(classId) : nullptr;
  return create ? create() : nullptr;
}

}  // namespace ORV
