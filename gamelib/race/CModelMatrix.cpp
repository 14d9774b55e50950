/*
 * Carries a matrix to a model through two borrowed pointers. The target must outlive the job,
 * because the destructor still writes its flags.
 */
#include "gamelib/race/CModelMatrix.h"

#include "engine/scene/Object3d.h"

CModelMatrix::CModelMatrix(ORV::CObject3d* target, const ORV::GMatrix* source, const uint8_t* skip)
    : m_pTarget(target), m_pSource(source), m_uSavedFlags(target ? target->GetFlags() : 0), m_pSkip(skip) {}

CModelMatrix::~CModelMatrix() {
  if (m_pTarget) m_pTarget->SetFlags(m_uSavedFlags, m_uSavedFlags);
}

bool CModelMatrix::SynchronizeMT() {
  if (!m_pTarget || !m_pSource || (m_pSkip && *m_pSkip)) return false;
  m_pTarget->GetLocalMatrixForEdit() = *m_pSource;
  if (m_pTarget->IsWorldMatrixValid()) m_pTarget->ExecNotifyMatrixChanged();
  return false;
}
