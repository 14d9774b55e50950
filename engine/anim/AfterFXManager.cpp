/*
 * Creates after effects by looking up a creation function in a shared registry, which
 * RegisterAfterEffectClasses fills. That registration has to run first, or Create finds no
 * function for these ids and returns null.
 */
#include "engine/anim/AfterFXManager.h"

#include "engine/anim/AFX_EffectBased_Bloom.h"
#include "engine/anim/AFX_EffectBased_DOF.h"
#include "engine/anim/AFX_EffectBased_DepthInverter.h"
#include "engine/anim/AFX_EffectBased_Flare.h"
#include "engine/anim/AFX_EffectBased_Fog.h"
#include "engine/anim/AFX_EffectBased_MotionBlur.h"
#include "engine/anim/AFX_EffectBased_WaterDrops.h"
#include "orv/ClassIds.h"

namespace ORV {

AfterFXBase* AfterFXManager::Create(unsigned classId) {
  TRegistry<AfterFXBase>* registry = TRegistry<AfterFXBase>::GetInstance();
  if (!registry) return nullptr;
  // An id that is not registered yields a null function, so it is tested before the call.
  TRegistry<AfterFXBase>::CreateFunc create = registry->GetCreateFunc(classId);
  return create ? create() : nullptr;
}

void RegisterAfterEffectClasses() {
  TRegistry<AfterFXBase>* registry = TRegistry<AfterFXBase>::GetInstance();
  if (!registry) return;
  // Each entry pairs a class id with that class's static Create. A new effect needs an entry here
  // before AfterFXManager::Create can make it.
  registry->Register(ClassId::AFX_EffectBased_Bloom, &AFX_EffectBased_Bloom::Create);
  registry->Register(ClassId::AFX_EffectBased_DepthInverter, &AFX_EffectBased_DepthInverter::Create);
  registry->Register(ClassId::AFX_EffectBased_DOF, &AFX_EffectBased_DOF::Create);
  registry->Register(ClassId::AFX_EffectBased_Flare, &AFX_EffectBased_Flare::Create);
  registry->Register(ClassId::AFX_EffectBased_Fog, &AFX_EffectBased_Fog::Create);
  registry->Register(ClassId::AFX_EffectBased_MotionBlur, &AFX_EffectBased_MotionBlur::Create);
  registry->Register(ClassId::AFX_EffectBased_WaterDrops, &AFX_EffectBased_WaterDrops::Create);
}

}  // namespace ORV
