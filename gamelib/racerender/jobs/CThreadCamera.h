// CThreadCamera: the race world's camera job (sort key 1). At every
// synchronisation it copies the world's current camera, as the update side
// left it, into the camera the render thread draws with.
#pragma once

#include "gamelib/racerender/jobs/CRaceJob.h"

namespace ORV {
class CCamera;
}

class CThreadCamera : public RaceRender::CRaceJob {
 public:
  // The two slots hold the cameras (either may be empty at a given time).
  void SetCameras(ORV::CCamera* const* current, ORV::CCamera* const* render) {
    m_ppCurrent = current;
    m_ppRender = render;
  }
  bool SynchronizeMT() override;

 private:
  ORV::CCamera* const* m_ppCurrent = nullptr;
  ORV::CCamera* const* m_ppRender = nullptr;
};
