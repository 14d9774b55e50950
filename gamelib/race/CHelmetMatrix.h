// CHelmetMatrix: the synchronisation job that sets the helmet on the
// rider's head. At the synchronisation point it computes offset x
// world(reference) x world(base) — the reference is the rider's head bone,
// the base the rider model, the offset the head correction; a head bone
// that hangs under the model already holds world(base) — and on the
// render pass copies the result into the helmet's local matrix. In single
// thread mode both happen in the same frame.
#pragma once

#include "engine/runtime/ThreadSync.h"
#include "orv/GMatrix.h"

namespace ORV {
class CObject3d;
}

class CHelmetMatrix : public ORV::ThreadSync {
 public:
  // After the model matrices (4): the head is where its model now stands.
  enum { kPriority = 7 };
  CHelmetMatrix(ORV::CObject3d* target, ORV::CObject3d* base, ORV::CObject3d* reference, const ORV::GMatrix& offset);

  void UpdateST() override {}
  void RenderST() override { RenderMT(); }
  bool SynchronizeST() override;
  void UpdateMT() override {}
  void RenderMT() override;
  bool SynchronizeMT() override { return SynchronizeST(); }

  const ORV::GMatrix& GetResult() const { return m_mResult; }
  void SetOffset(const ORV::GMatrix& offset) { m_mOffset = offset; }

 private:
  ORV::GMatrix m_mResult;
  ORV::GMatrix m_mOffset;
  ORV::CObject3d* m_pTarget;
  ORV::CObject3d* m_pReference;
  ORV::CObject3d* m_pBase;
};
