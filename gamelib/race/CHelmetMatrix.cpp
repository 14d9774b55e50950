#include "gamelib/race/CHelmetMatrix.h"

#include "engine/scene/Object3d.h"

CHelmetMatrix::CHelmetMatrix(ORV::CObject3d* target, ORV::CObject3d* base, ORV::CObject3d* reference,
                             const ORV::GMatrix& offset)
    : m_mResult(ORV::IdentityFlag), m_mOffset(offset), m_pTarget(target), m_pReference(reference), m_pBase(base) {}

bool CHelmetMatrix::SynchronizeST() {
  if (m_pBase && m_pReference) {
    m_pReference->UpdateWorldMatrixCache();
    m_pBase->UpdateWorldMatrixCache();
    m_mResult = m_mOffset * m_pReference->GetWorldMatrix() * m_pBase->GetWorldMatrix();
  }
  return false;
}

void CHelmetMatrix::RenderMT() {
  if (!m_pTarget) return;
  m_pTarget->GetLocalMatrixForEdit() = m_mResult;
  if (m_pTarget->IsWorldMatrixValid()) m_pTarget->ExecNotifyMatrixChanged();
}
