// CVBSync<Manager>: the render-sync job (sort key 3) that carries a bike's
// new mark quad to its mark manager. At the synchronisation point it takes
// the pending quad (and lowers the flag); on the render side it has the
// manager write it into the vertex ring. Its first synchronisation resets
// the manager, so a race always starts with clean rings.
#pragma once

#include "gamelib/racerender/jobs/CRaceJob.h"
#include "gamelib/racerender/marks/ORV_SkidManager.h"
#include "gamelib/racerender/marks/ORV_StampManager.h"
#include "gamelib/racerender/marks/SKD_MarkQuad.h"

namespace RaceRender {

inline void WriteMarkQuad(ORV_SkidManager& manager, const SKD_MarkQuad& q) {
  manager.AddQuad(q.m_avPosition, q.m_avUV, q.m_auColour);
}
inline void WriteMarkQuad(ORV_StampManager& manager, const SKD_MarkQuad& q) {
  manager.AddStamp(q.m_avPosition, q.m_avUV, q.m_auColour);
}

}  // namespace RaceRender

template <class Manager>
class CVBSync : public RaceRender::CRaceJob {
 public:
  CVBSync() { SetSortKey(3); }
  void Set(Manager* manager, SKD_MarkQuad* pending) {
    m_pManager = manager;
    m_pPending = pending;
  }
  // The quad the next synchronisations take (null: none). Update side,
  // between synchronisations; the render side reads only its own copy.
  void SetPending(SKD_MarkQuad* pending) { m_pPending = pending; }
  bool SynchronizeMT() override {
    if (!m_pManager || !m_pPending) return false;
    if (m_bFirst) {
      m_pManager->Reset();
      m_bFirst = false;
    }
    if (m_pPending->m_bPending) {
      m_oQuad = *m_pPending;
      m_pPending->m_bPending = 0;
      m_bHave = true;
    }
    return false;
  }
  void RenderMT() override {
    if (!m_bHave || !m_pManager) return;
    RaceRender::WriteMarkQuad(*m_pManager, m_oQuad);
    m_bHave = false;
  }

 private:
  Manager* m_pManager = nullptr;
  SKD_MarkQuad* m_pPending = nullptr;
  SKD_MarkQuad m_oQuad;
  bool m_bFirst = true;
  bool m_bHave = false;
};
