// RaceRender::CRaceJob: the common base of race rendering's render-sync
// jobs. The single-thread slots forward to the multi-thread ones (update,
// synchronise, render), empty slots do nothing and synchronisation answers
// false (the job stays) unless a job says otherwise. The creator sets the
// sort key; CreateThreadSync sets the buffer indices.
#pragma once

#include <cstdint>

#include "engine/runtime/ThreadSync.h"

namespace RaceRender {

class CRaceJob : public ORV::ThreadSync {
 public:
  CRaceJob() : ORV::ThreadSync(0, 0, 1) {}

  void UpdateST() override { UpdateMT(); }
  void RenderST() override { RenderMT(); }
  bool SynchronizeST() override { return SynchronizeMT(); }
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override { return false; }

  void SetSortKey(int32_t key) { m_iPriority = key; }
  void SetBufferIndices(uint32_t write, uint32_t read) {
    m_uFirstBuffer = write;
    m_uSecondBuffer = read;
  }
  // The slot the update side fills now and the one the render side reads.
  uint32_t WriteIndex() const { return m_uFirstBuffer & 1u; }
  uint32_t ReadIndex() const { return m_uSecondBuffer & 1u; }
};

}  // namespace RaceRender
