/*
 * Fills two separate registries for the animation classes. RegisterAnimationClasses ties class ids
 * to Create functions, so a track, blending technique or bone can be made from its id;
 * RegisterAnimationArchiveTypes gives the TypeRegistry a record per class. The three templates
 * between them build a TypeInfo for a counted, an abstract or a manager class, set its name and
 * register it. Concrete tracks appear in both functions under the same ClassId, so a new track
 * kind has to be added to both.
 */
#include "engine/anim/AnimRegistration.h"

#include "engine/anim/AfterFXManager.h"
#include "engine/anim/AnimTrackConstant.h"
#include "engine/anim/AnimateData.h"
#include "engine/anim/AnimTrackEuler.h"
#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/SkeletonManager.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/Registry.h"
#include "orv/TypeRegistry.h"

namespace ORV {

// A registry whose GetInstance gives null is skipped, and the ones after it are still filled.
void RegisterAnimationClasses() {
  if (TRegistry<IAnimTrack>* tracks = TRegistry<IAnimTrack>::GetInstance()) {
    tracks->Register(ClassId::CAnimTrackConstant, &CAnimTrackConstant::Create);
    tracks->Register(ClassId::CAnimTrackEulerLinear, &CAnimTrackEulerLinear::Create);
    tracks->Register(ClassId::CAnimTrackEulerHermiteC1, &CAnimTrackEulerHermiteC1::Create);
    tracks->Register(ClassId::CAnimTrackEulerBezierC1, &CAnimTrackEulerBezierC1::Create);
    tracks->Register(ClassId::CAnimTrackEulerBezierC0Point3, &CAnimTrackEulerBezierC0Point3::Create);
    tracks->Register(ClassId::CAnimTrackQuaternionLinear, &CAnimTrackQuaternionLinear::Create);
    tracks->Register(ClassId::CAnimTrackQuaternionCubic, &CAnimTrackQuaternionCubic::Create);
  }
  // Only the concrete default technique gets a creator; the IBTechnique interface has just an
  // archive record.
  if (TRegistry<CAnimator::IBTechnique>* techniques = TRegistry<CAnimator::IBTechnique>::GetInstance())
    techniques->Register(ClassId::CAnimator_CDefaultBTechnique, &CAnimator::CDefaultBTechnique::Create);
  // Bones are created through the registry of CObject3d, not through one of their own.
  if (TRegistry<CObject3d>* objects = TRegistry<CObject3d>::GetInstance())
    objects->Register(ClassId::CBone, &CBone::Create);
  RegisterAfterEffectClasses();
}

namespace {

template <class T>
void RegisterAnimCounted(TypeRegistry& registry, uint32_t id, const char* name) {
  TypeInfo info = MakeCountedTypeInfo<T>(id, 1);
  info.SetName(name);
  registry.Register(info);
}

// For interfaces, which cannot be created themselves but are stored as a part of other records: a
// concrete track's Save passes ClassId::IAnimTrack to SaveBaseInterface.
template <class T>
void RegisterAnimAbstract(TypeRegistry& registry, uint32_t id, const char* name) {
  TypeInfo info = MakeAbstractTypeInfo<T>(id, 1);
  info.SetName(name);
  registry.Register(info);
}

// The id is a template argument because MakeManagerTypeInfo takes it as one, so it must be a
// compile-time constant.
template <class M, uint32_t Id>
void RegisterAnimManager(TypeRegistry& registry, const char* name) {
  TypeInfo info = MakeManagerTypeInfo<M, Id>();
  info.SetName(name);
  registry.Register(info);
}

}  // namespace

// The core types are registered first, so a caller need not do it. In each call below the class
// and the id are given separately and must name the same class. Several names are shortened, such
// as TrackEulerPoint3 for CAnimTrackEulerBezierC0Point3.
void RegisterAnimationArchiveTypes() {
  RegisterCoreArchiveTypes();
  TypeRegistry& registry = TypeRegistry::Instance();
  RegisterAnimAbstract<IAnimTrack>(registry, ClassId::IAnimTrack, "IAnimTrack");
  RegisterAnimAbstract<IAnimTrackKeyFramed>(registry, ClassId::IAnimTrackKeyFramed, "IAnimTrackKeyFr");
  RegisterAnimCounted<CAnimTrackConstant>(registry, ClassId::CAnimTrackConstant, "TrackConstant");
  RegisterAnimCounted<CAnimTrackEulerLinear>(registry, ClassId::CAnimTrackEulerLinear, "TrackEulerLin");
  RegisterAnimCounted<CAnimTrackEulerHermiteC1>(registry, ClassId::CAnimTrackEulerHermiteC1, "TrackEulerHermC1");
  RegisterAnimCounted<CAnimTrackEulerBezierC1>(registry, ClassId::CAnimTrackEulerBezierC1, "TrackEulerBezC1");
  RegisterAnimCounted<CAnimTrackEulerBezierC0Point3>(registry, ClassId::CAnimTrackEulerBezierC0Point3,
                                                     "TrackEulerPoint3");
  RegisterAnimCounted<CAnimTrackQuaternionLinear>(registry, ClassId::CAnimTrackQuaternionLinear, "TrackQuatLin");
  RegisterAnimCounted<CAnimTrackQuaternionCubic>(registry, ClassId::CAnimTrackQuaternionCubic, "TrackQuatCubic");
  RegisterAnimCounted<CAnimation>(registry, ClassId::CAnimation, "CAnimation");
  RegisterAnimManager<CAnimationManager, ClassId::CAnimationManager>(registry, "AnimationManager");
  RegisterAnimCounted<CAnimator>(registry, ClassId::CAnimator, "CAnimator");
  RegisterAnimManager<CAnimatorManager, ClassId::CAnimatorManager>(registry, "AnimatorManager");
  RegisterAnimAbstract<CAnimator::IBTechnique>(registry, ClassId::CAnimator_IBTechnique, "IBTechnique");
  RegisterAnimCounted<CAnimator::CDefaultBTechnique>(registry, ClassId::CAnimator_CDefaultBTechnique,
                                                     "DefaultBTechniq");
  // The null name goes to SetName as it is; the record still carries ClassId::CBone.
  RegisterAnimCounted<CBone>(registry, ClassId::CBone, nullptr);
  RegisterAnimCounted<CSkeleton>(registry, ClassId::CSkeleton, "CSkeleton");
  RegisterAnimManager<CSkeletonManager, ClassId::CSkeletonManager>(registry, nullptr);
  RegisterAnimCounted<CAnimateData>(registry, ClassId::CAnimateData, "CAnimateData");
}

}  // namespace ORV
