// ORV::CAIBase: an AI, the link between an entity and the behaviour object
// that runs it; it forwards Init, Update and Terminate to the behaviour.
#pragma once

#include <cstdint>

#include "engine/runtime/IBehaviourBase.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class CEngine;

// 1 success, -1 failure.
enum eAIResult : int32_t { eAIResult_Failure = -1, eAIResult_Success = 1 };

class ORV_API CAIBase : public Object {
 public:
  CAIBase();
  ~CAIBase() override;

  void SetName(const TString<char>& name) { m_sName = name; }
  const TString<char>& GetName() const { return m_sName; }
  // Takes a reference to the new behaviour, then drops the old one.
  void SetBehaviour(IBehaviourBase* behaviour);
  IBehaviourBase* GetBehaviour() const { return m_pBehaviour; }

  eAIResult Init(CEngine* engine);
  // 1 without calling the behaviour when it is disabled; otherwise 1 when the
  // behaviour's Update answered 1, else -1 (also when there is no behaviour).
  eAIResult Update(float& time, float& elapsed);
  eAIResult Terminate();

 private:
  TString<char> m_sName;
  IBehaviourBase* m_pBehaviour;
};

}  // namespace ORV
