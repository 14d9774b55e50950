// CDoubleBufferedParticleSystem: one race particle system's job (sort key
// 11). At every synchronisation, unless the race is paused, it swaps the
// system's update and render buffers, so the render thread draws what the
// update side finished.
#pragma once

#include "gamelib/racerender/jobs/CRaceJob.h"

namespace ORV {
class CParticleSystem;
}

class CDoubleBufferedParticleSystem : public RaceRender::CRaceJob {
 public:
  void SetSystem(ORV::CParticleSystem* system, const bool* paused) {
    m_pSystem = system;
    m_pPaused = paused;
  }
  ORV::CParticleSystem* GetSystem() const { return m_pSystem; }
  bool SynchronizeMT() override;

 private:
  ORV::CParticleSystem* m_pSystem = nullptr;
  const bool* m_pPaused = nullptr;
};
