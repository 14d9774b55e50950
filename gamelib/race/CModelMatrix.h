// CModelMatrix: the synchronisation job that hands one model's matrix from
// the update side to the render side. At the frame's synchronisation point
// it copies the source matrix (written by the update side, e.g. the rider's
// body matrix) into the target's local matrix, unless the skip flag byte
// says the update side has nothing new. It saves the target's flags word
// and gives it back when it goes. It stays registered until its owner
// removes it.
#pragma once

#include <cstdint>

#include "engine/runtime/ThreadSync.h"
#include "orv/GMatrix.h"

namespace ORV {
class CObject3d;
}

class CModelMatrix : public ORV::SyncPointJob {
 public:
  // skip may be null (always copy).
  CModelMatrix(ORV::CObject3d* target, const ORV::GMatrix* source, const uint8_t* skip = nullptr);
  ~CModelMatrix() override;
  // The sort key among the synchronisation jobs (before the job is added).
  void SetPriority(int32_t priority) { m_iPriority = priority; }

  bool SynchronizeMT() override;

 private:
  ORV::CObject3d* m_pTarget;
  const ORV::GMatrix* m_pSource;
  uint32_t m_uSavedFlags;
  const uint8_t* m_pSkip;
};
