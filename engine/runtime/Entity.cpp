/*
 * Holds one counted reference to an AI and passes each update on to it.
 */
#include "engine/runtime/Entity.h"

namespace ORV {

CEntity::CEntity() : m_pAI(nullptr) {}

CEntity::~CEntity() { ReleaseAndClear(m_pAI); }

void CEntity::SetAI(CAIBase* ai) {
  // Adding the reference first keeps the object alive when the same AI is set again.
  if (ai) ai->AddRef();
  CAIBase* old = m_pAI;
  m_pAI = ai;
  if (old) old->Release();
}

eEntityResult CEntity::Update(float& time, float& elapsed) {
  if (!m_pAI) return eEntityResult_NoAI;
  return m_pAI->Update(time, elapsed) == eAIResult_Success ? eEntityResult_Success : eEntityResult_Failure;
}

}  // namespace ORV
