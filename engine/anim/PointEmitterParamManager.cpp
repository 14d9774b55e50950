/*
 * Publishes the settings of a front and a back emitter as one named group in the global parameter
 * registry. The constructor builds a handler per setting and emitter, keeps them in m_apoHandlers
 * and registers parameters that point at them; the destructor withdraws those parameters before
 * freeing the handlers. Between the two, the group is found again by name on each call, under the
 * registry's lock, so the stored name and the registered one must stay in step.
 */
#include "engine/anim/PointEmitterParamManager.h"

#include <string>

#include "orv/Memory.h"

namespace ORV {

namespace {

// Pairs a label with the function that builds its handler, so InitParams can create different
// classes in one loop.
struct SEmitterSetting {
  const char* name;
  PointEmitterParamHandler* (*make)(CPointEmitter* emitter, bool front);
};

// Gives each handler class a creator of the same signature, as the table needs. The result belongs
// to the caller and is freed with GMemDelete.
template <class T>
PointEmitterParamHandler* MakeEmitterHandler(CPointEmitter* emitter, bool front) {
  return GMemNew<T>(gmem, __FILE__, __LINE__, __func__, emitter, front);
}

// The row count must match kSettingsPerEmitter: with fewer rows the rest would hold a null make,
// which InitParams would call. The labels become part of the parameter names, so each must be
// unique.
const SEmitterSetting kEmitterSettings[PointEmitterParamManager::kSettingsPerEmitter] = {
    {"Start Color", &MakeEmitterHandler<PointEmitterHandlerStartColor>},
    {"Start Scale", &MakeEmitterHandler<PointEmitterHandlerStartScale>},
    {"Start Scale Bias", &MakeEmitterHandler<PointEmitterHandlerStartScaleBias>},
    {"Start Rotation (RAD)", &MakeEmitterHandler<PointEmitterHandlerStartRotation>},
    {"Start Rotation Bias (RAD)", &MakeEmitterHandler<PointEmitterHandlerStartRotationBias>},
    {"Speed Rotation (RAD)", &MakeEmitterHandler<PointEmitterHandlerSpeedRotation>},
    {"Speed Rotation Bias (RAD)", &MakeEmitterHandler<PointEmitterHandlerSpeedRotationBias>},
    {"Velocity", &MakeEmitterHandler<PointEmitterHandlerVelocity>},
    {"Velocity Bias", &MakeEmitterHandler<PointEmitterHandlerVelocityBias>},
    {"Velocity Bias Centered", &MakeEmitterHandler<PointEmitterHandlerVelocityBiasCentered>},
    {"Inherit Velocity", &MakeEmitterHandler<PointEmitterHandlerInheritVelocity>},
    {"Inherit Position", &MakeEmitterHandler<PointEmitterHandlerInheritPosition>},
    {"Position Bias", &MakeEmitterHandler<PointEmitterHandlerPositionBias>},
    {"Position Bias Centered", &MakeEmitterHandler<PointEmitterHandlerPositionBiasCentered>},
    {"Direction", &MakeEmitterHandler<PointEmitterHandlerDirection>},
    {"Direction Bias", &MakeEmitterHandler<PointEmitterHandlerDirectionBias>},
    {"Direction Bias Centered", &MakeEmitterHandler<PointEmitterHandlerDirectionBiasCentered>},
    {"Emission Rate", &MakeEmitterHandler<PointEmitterHandlerEmissionRate>},
};

}  // namespace

// Null emitters are accepted: their handlers are still created and can be bound later through
// SetEmitters. The prefixes keep the two halves apart, since both use the same labels and
// parameters are later removed by name.
PointEmitterParamManager::PointEmitterParamManager(CPointEmitter* front, CPointEmitter* back, GFunctor* inCB,
                                                   GFunctor* outCB)
    : m_poFront(front), m_poBack(back) {
  GParamGroup group(TString<char>(s_szBaseGroupName), kGroupClassId, inCB, outCB);
  InitParams(group, front, true, TString<char>("FRONT: "));
  InitParams(group, back, false, TString<char>("BACK: "));
  ParamManager& params = ParamManager::GetInstance();
  params.Lock();
  params.AddParamGroup(group);
  params.Unlock();
}

PointEmitterParamManager::~PointEmitterParamManager() {
  // The group's parameters point at the handlers about to go: take out
  // those that are still ours (a later manager of the same name may have
  // replaced them), and the group when nothing is left.
  ParamManager& params = ParamManager::GetInstance();
  params.Lock();
  const TString<char> groupName = GetGroupName();
  GParamGroup* group = params.GetParamGroup(groupName.c_str());
  if (group != params.end()) {
    // Names are gathered first and removed afterwards, because removing a parameter inside the
    // loop would change the group being walked.
    CGrowableArray<TString<char>> ours;
    for (const GParam& param : *group)
      for (PointEmitterParamHandler* handler : m_apoHandlers)
        if (param.GetHandler() == handler) {
          ours.push_back(param.GetParamName());
          break;
        }
    for (const TString<char>& name : ours) group->RemoveParam(name.c_str());
    if (group->empty()) params.RemoveParamGroup(groupName.c_str());
  }
  params.Unlock();
  // Comes last, so that no registered parameter still points at a handler when it is freed.
  for (PointEmitterParamHandler* handler : m_apoHandlers) GMemDelete(gmem, handler);
}

TString<char> PointEmitterParamManager::GetGroupName() const {
  std::string name(s_szBaseGroupName);
  name += m_strName.c_str();
  return TString<char>(name.c_str());
}

// A handler is stored in m_apoHandlers before the group learns of it. If storing fails, it is
// deleted and left out, so the group never refers to a handler that the destructor would not free.
// A failed setting is skipped and the others still appear, under names such as "FRONT: Velocity".
void PointEmitterParamManager::InitParams(GParamGroup& group, CPointEmitter* emitter, bool front,
                                          TString<char> prefix) {
  for (const SEmitterSetting& setting : kEmitterSettings) {
    PointEmitterParamHandler* handler = setting.make(emitter, front);
    if (!handler) continue;
    if (!m_apoHandlers.push_back(handler)) {
      GMemDelete(gmem, handler);
      continue;
    }
    std::string name(prefix.c_str());
    name += setting.name;
    group.AddParam(GParam(TString<char>(name.c_str()), false, handler));
  }
}

void PointEmitterParamManager::SetName(const TString<char>& name) {
  ParamManager& params = ParamManager::GetInstance();
  params.Lock();
  // The lookup must come before m_strName changes, as the group is still registered under the old
  // name. The new name is kept even when no group is found.
  GParamGroup* group = params.GetParamGroup(GetGroupName().c_str());
  m_strName = name;
  if (group != params.end()) group->SetParamGroupName(GetGroupName());
  params.Unlock();
}

// The functor goes straight to the group and no copy is kept here, so without a registered group
// the call has no effect.
void PointEmitterParamManager::SetInCB(GFunctor* functor) {
  ParamManager& params = ParamManager::GetInstance();
  params.Lock();
  GParamGroup* group = params.GetParamGroup(GetGroupName().c_str());
  if (group != params.end()) group->SetInCB(functor);
  params.Unlock();
}

void PointEmitterParamManager::SetOutCB(GFunctor* functor) {
  ParamManager& params = ParamManager::GetInstance();
  params.Lock();
  GParamGroup* group = params.GetParamGroup(GetGroupName().c_str());
  if (group != params.end()) group->SetOutCB(functor);
  params.Unlock();
}

// Re-points the existing handlers by their front flag, so the registered parameters stay valid and
// need no new registration. Handlers hold plain pointers: call this with a replacement or null
// before an emitter is destroyed.
void PointEmitterParamManager::SetEmitters(CPointEmitter* front, CPointEmitter* back) {
  for (PointEmitterParamHandler* handler : m_apoHandlers) handler->SetEmitter(handler->IsFront() ? front : back);
  m_poFront = front;
  m_poBack = back;
}

}  // namespace ORV
