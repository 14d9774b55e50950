// ORV::PointEmitterParamManager: the eighteen emission settings of a pair
// of point emitters (a front and a back one) as one tweakable-parameter
// group, "emitter - " followed by the manager's name, in the process-wide
// parameter manager. It owns the handlers the group's parameters use, so
// when it goes it takes its parameters out of the group (and the group out
// of the parameter manager once nothing is left in it).
#pragma once

#include "engine/anim/PointEmitterParamHandler.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/ParamManager.h"
#include "orv/TString.h"

namespace ORV {

class CPointEmitter;

class ORV_API PointEmitterParamManager {
 public:
  static constexpr const char* s_szBaseGroupName = "emitter - ";
  static constexpr uint32_t kGroupClassId = 0xDCF226D1u;
  static constexpr unsigned kSettingsPerEmitter = 18;

  PointEmitterParamManager() : PointEmitterParamManager(nullptr, nullptr, nullptr, nullptr) {}
  PointEmitterParamManager(CPointEmitter* front, CPointEmitter* back, GFunctor* inCB, GFunctor* outCB);
  ~PointEmitterParamManager();
  PointEmitterParamManager(const PointEmitterParamManager&) = delete;
  PointEmitterParamManager& operator=(const PointEmitterParamManager&) = delete;

  // Renames the group to "emitter - " followed by name.
  void SetName(const TString<char>& name);
  const TString<char>& GetName() const { return m_strName; }
  void SetInCB(GFunctor* functor);
  void SetOutCB(GFunctor* functor);
  // Re-points every handler: front ones to front, back ones to back.
  void SetEmitters(CPointEmitter* front, CPointEmitter* back);

  const CGrowableArray<PointEmitterParamHandler*>& GetHandlers() const { return m_apoHandlers; }
  TString<char> GetGroupName() const;

 private:
  void InitParams(GParamGroup& group, CPointEmitter* emitter, bool front, TString<char> prefix);

  CGrowableArray<PointEmitterParamHandler*> m_apoHandlers;
  TString<char> m_strName;
  CPointEmitter* m_poFront = nullptr;
  CPointEmitter* m_poBack = nullptr;
};

}  // namespace ORV
