// CThreadWorldData: the race world's per-frame data job (sort key 2). Each
// member is double-buffered by the job's write and read slots: the race
// fills the write slot on the update side (its player views, whether it is
// racing, the shadow focus), the race world's render reads the read slot.
//
// Every update the environment-map rotation of the write slot moves on one
// step of three from the read slot's, and the write slot's focus is
// invalidated until the race writes it again. The full-LOD-refresh byte is
// set by the view manager on camera changes (write slot) and read and
// cleared by the world's render (read slot).
#pragma once

#include <cstdint>

#include "gamelib/racerender/jobs/CRaceJob.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"

namespace ORV {
class CCamera;
class CEngine;
}  // namespace ORV

class CThreadWorldData : public RaceRender::CRaceJob {
 public:
  struct SView {
    ORV::CCamera* m_pCamera = nullptr;
    ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    ORV::GMatrix m_mOrientation;
  };
  struct SFocus {
    ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    ORV::GVector3 m_vDirection{0.0f, 1.0f, 0.0f};
    uint8_t m_bValid = 0;
  };

  CThreadWorldData();

  void UpdateMT() override;
  bool SynchronizeMT() override;

  // Slot s, view v (two views per slot).
  SView& View(uint32_t slot, uint32_t view) { return m_aoViews[(slot & 1) + 2 * (view & 1)]; }
  uint32_t m_auViewCount[2] = {0, 0};
  uint32_t m_auRotation[2] = {0, 2};
  uint8_t m_abRacing[2] = {0, 0};
  uint8_t m_abFullRefresh[2] = {1, 1};
  // Read by the spray resolution rule; nothing writes it.
  float m_afSpray[2] = {0.0f, 0.0f};
  ORV::CEngine* m_pEngine = nullptr;
  // Detail reduction (0 to 1): reset at every synchronisation.
  float m_fDetailReduction = 0.0f;
  float m_afTuning[3] = {0.8f, 0.01f, 1.0f / 30.0f};
  SFocus m_aoFocus[2];
  const bool* m_pPaused = nullptr;
  void* m_pLast = nullptr;

 private:
  SView m_aoViews[4];
};
