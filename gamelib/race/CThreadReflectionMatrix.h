// RenderLib::CThreadReflectionMatrix: a double-buffered reflection matrix.
// Between synchronisations the update side writes the buffer of the second
// index and the render side reads the first; the thread manager swaps them
// at the synchronisation point, where, while the enable flag byte is set,
// the job copies the matrix just written into the other buffer so both
// hold it. Both start as a mirror in the y axis.
#pragma once

#include <cstdint>

#include "engine/runtime/ThreadSync.h"
#include "orv/GMatrix.h"

namespace RenderLib {

class CThreadReflectionMatrix : public ORV::SyncPointJob {
 public:
  CThreadReflectionMatrix();

  bool SynchronizeMT() override;

  void SetEnableFlag(const uint8_t* flag) { m_pEnable = flag; }
  // The buffer the render side reads (the first index) and the one the
  // update side writes (the second).
  const ORV::GMatrix& ReadMatrix() const { return m_amMatrices[m_uFirstBuffer & 1]; }
  ORV::GMatrix& WriteMatrix() { return m_amMatrices[m_uSecondBuffer & 1]; }

 private:
  ORV::GMatrix m_amMatrices[2];
  const uint8_t* m_pEnable;
};

}  // namespace RenderLib
