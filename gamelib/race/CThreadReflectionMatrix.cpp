#include "gamelib/race/CThreadReflectionMatrix.h"

namespace RenderLib {

CThreadReflectionMatrix::CThreadReflectionMatrix() : m_pEnable(nullptr) {
  for (ORV::GMatrix& m : m_amMatrices) {
    m.SetIdentity();
    m(1, 1) = -1.0f;
  }
}

// The thread manager swaps the indices before it calls the jobs: what the
// update side wrote is now under the first index. The copy keeps the other
// buffer in step, so the update side goes on from the latest matrix.
bool CThreadReflectionMatrix::SynchronizeMT() {
  if (m_pEnable && *m_pEnable) m_amMatrices[m_uSecondBuffer & 1] = m_amMatrices[m_uFirstBuffer & 1];
  return false;
}

}  // namespace RenderLib
