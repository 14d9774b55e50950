// Helpers of the after-effect tests: the project's seven effect files
// copied into a scratch data folder, and creation by class id with the
// caller's reference released at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AfterFXManager.h"
#include "engine/render/tests/test_effect_support.h"
#include "orv/ClassIds.h"

namespace ORV {

inline const char* const kAfterFxStems[] = {"BLOOM", "DOF", "FOG", "DEPTHINVERTER", "MOTIONBLUR", "WATERDROPS",
                                            "FLARE"};

inline const uint32_t kAfterFxClassIds[] = {
    ClassId::AFX_EffectBased_Bloom, ClassId::AFX_EffectBased_DepthInverter, ClassId::AFX_EffectBased_DOF,
    ClassId::AFX_EffectBased_Flare, ClassId::AFX_EffectBased_Fog,           ClassId::AFX_EffectBased_MotionBlur,
    ClassId::AFX_EffectBased_WaterDrops};

// The effect of class T, created by id; the holder releases it.
template <class T>
struct AfterFxHolder {
  explicit AfterFxHolder(uint32_t id) : fx(dynamic_cast<T*>(AfterFXManager::Create(id))) {}
  ~AfterFxHolder() {
    if (fx) fx->Release();
  }
  AfterFxHolder(const AfterFxHolder&) = delete;
  AfterFxHolder& operator=(const AfterFxHolder&) = delete;
  T* operator->() const { return fx; }
  T* fx;
};

}  // namespace ORV
