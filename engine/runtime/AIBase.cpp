/*
 * Passes each call on to a behaviour held by counted reference, turning its answer of 1 into
 * success and any other answer, or a missing behaviour, into failure.
 */
#include "engine/runtime/AIBase.h"

namespace ORV {

CAIBase::CAIBase() : m_pBehaviour(nullptr) {}

CAIBase::~CAIBase() { ReleaseAndClear(m_pBehaviour); }

void CAIBase::SetBehaviour(IBehaviourBase* behaviour) {
  // The new reference is taken before the old one is dropped, so setting the same behaviour again
  // cannot destroy it.
  if (behaviour) behaviour->AddRef();
  IBehaviourBase* old = m_pBehaviour;
  m_pBehaviour = behaviour;
  if (old) old->Release();
}

eAIResult CAIBase::Init(CEngine* engine) {
  return m_pBehaviour && m_pBehaviour->Init(engine) == 1 ? eAIResult_Success : eAIResult_Failure;
}

eAIResult CAIBase::Update(float& time, float& elapsed) {
  if (!m_pBehaviour) return eAIResult_Failure;
  if (!m_pBehaviour->IsEnabled()) return eAIResult_Success;
  return m_pBehaviour->Update(time, elapsed) == 1 ? eAIResult_Success : eAIResult_Failure;
}

eAIResult CAIBase::Terminate() {
  return m_pBehaviour && m_pBehaviour->Terminate() == 1 ? eAIResult_Success : eAIResult_Failure;
}

}  // namespace ORV
