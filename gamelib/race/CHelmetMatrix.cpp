#include "gamelib/race/CHelmetMatrix.h"

#include "engine/scene/Object3d.h"

CHelmetMatrix::CHelmetMatrix(ORV::CObject3d* target, ORV::CObject3d* base, ORV::CObject3d* reference,
                             const ORV::GMatrix& offset)
    : ORV::ThreadSync(kPriority),
      m_mResult(ORV::IdentityFlag), m_mOffset(offset), m_pTarget(target), m_pReference(reference), m_pBase(base) {}

bool CHelmetMatrix::SynchronizeST() {
  if (m_pBase && m_pReference) {
    m_pReference->UpdateWorldMatrixCache();
    m_pBase->UpdateWorldMatrixCache();
    // A head bone hung under the rider model already carries the model's
    // placement in its world matrix; one kept apart from it does not.
    bool underBase = false;
    for (const ORV::CObject3d* o = m_pReference->GetParent(); o && !underBase; o = o->GetParent()) underBase = o == m_pBase;
    m_mResult = underBase ? m_mOffset * m_pReference->GetWorldMatrix()
                          : m_mOffset * m_pReference->GetWorldMatrix() * m_pBase->GetWorldMatrix();
  }
  return false;
}

void CHelmetMatrix::RenderMT() {
  if (!m_pTarget) return;
  m_pTarget->GetLocalMatrixForEdit() = m_mResult;
  if (m_pTarget->IsWorldMatrixValid()) m_pTarget->ExecNotifyMatrixChanged();
}
