#include "gamelib/race/CThreadReflectionMatrix.h"

namespace RenderLib {

CThreadReflectionMatrix::CThreadReflectionMatrix() : m_pEnable(nullptr) {
  for (ORV::GMatrix& m : m_amMatrices) {
    m.SetIdentity();
    m(1, 1) = -1.0f;
  }
}

bool CThreadReflectionMatrix::SynchronizeMT() {
  if (m_pEnable && *m_pEnable) m_amMatrices[m_uFirstBuffer & 1] = m_amMatrices[m_uSecondBuffer & 1];
  return false;
}

}  // namespace RenderLib
