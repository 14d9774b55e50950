// Registration of the animation classes' memory-image walks.
#include "engine/anim/AnimImageClasses.h"

#include "engine/anim/AnimRegistration.h"
#include "engine/anim/AnimTrackConstant.h"
#include "engine/anim/AnimTrackEuler.h"
#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/AnimateData.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/Bone.h"
#include "engine/anim/SkeletonManager.h"
#include "orv/SerializationRegistry.h"

namespace ORV {

// Pairs each animation class id with a number and a creation function in the serialization
// registry. The three manager ids at the end get a null function, so this table offers no way to
// create them on their own.
void RegisterAnimationImageClasses() {
  // Runs before the registry check, so the ordinary class registration happens even when there is
  // no serialization registry.
  RegisterAnimationClasses();
  CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
  if (!registry) return;
  // The lambdas give the creation functions one common type: a pointer to a function returning a
  // derived class does not convert to one returning Object*, but the returned object pointer does.
  // They capture nothing, so no state is kept with an entry.
  registry->Register(ClassId::CAnimTrackConstant, 48, []() -> Object* { return CAnimTrackConstant::Create(); });
  registry->Register(ClassId::CAnimTrackEulerLinear, 44, []() -> Object* { return CAnimTrackEulerLinear::Create(); });
  registry->Register(ClassId::CAnimTrackEulerHermiteC1, 44,
                     []() -> Object* { return CAnimTrackEulerHermiteC1::Create(); });
  registry->Register(ClassId::CAnimTrackEulerBezierC0Point3, 44,
                     []() -> Object* { return CAnimTrackEulerBezierC0Point3::Create(); });
  registry->Register(ClassId::CAnimTrackEulerBezierC1, 48,
                     []() -> Object* { return CAnimTrackEulerBezierC1::Create(); });
  registry->Register(ClassId::CAnimTrackQuaternionLinear, 32,
                     []() -> Object* { return CAnimTrackQuaternionLinear::Create(); });
  registry->Register(ClassId::CAnimTrackQuaternionCubic, 32,
                     []() -> Object* { return CAnimTrackQuaternionCubic::Create(); });
  // Animations, animators and skeletons are created through their manager classes, unlike the
  // tracks, which have a Create of their own.
  registry->Register(ClassId::CAnimation, 56, []() -> Object* { return CAnimationManager::Create(); });
  registry->Register(ClassId::CAnimator, 144, []() -> Object* { return CAnimatorManager::Create(); });
  registry->Register(ClassId::CAnimator_CDefaultBTechnique, 12,
                     []() -> Object* { return CAnimator::CDefaultBTechnique::Create(); });
  registry->Register(ClassId::CBone, 288, []() -> Object* { return CBone::Create(); });
  registry->Register(ClassId::CSkeleton, 20, []() -> Object* { return CSkeletonManager::Create(); });
  // This Create is passed directly, without a lambda around it.
  registry->Register(ClassId::CAnimateData, 108, &CAnimateData::Create);
  // Managers live only embedded in worlds.
  for (uint32_t id : {ClassId::CAnimationManager, ClassId::CAnimatorManager, ClassId::CSkeletonManager})
    registry->Register(id, 16, nullptr);
}

}  // namespace ORV
