// CKD_RaceSceneAdapter: the shell's race-scene neighbour over the race
// resource helper. The game flow's preloading runs the real preload (the
// bikes and riders of the database), the ghost's bike is built for the
// player's rider, and the pending track world goes when the flow leaves
// the race. The box world is the menu world of race rendering (made once,
// through the engine's world registry); the box, grid and podium scenes
// are not built yet and answer as nothing loaded.
#pragma once

#include "gamelib/shell/IKD_RaceScene.h"

namespace ORV {
class CEngine;
class CWorld;
}

class CKD_RaceSceneAdapter : public IKD_RaceScene {
 public:
  static CKD_RaceSceneAdapter* Instance();

  // The engine the helper loads on and releases through (null: headless).
  void BindEngine(ORV::CEngine* engine);
  // Hands the race's leftovers to the render side: at the engine's next
  // synchronisation point, or at once without an engine.
  void ScheduleRaceReleases();
  // Everything preloaded goes back (the flow leaves the game).
  void ReleaseResources();

  void CreateBoxWorld() override;
  ORV::CWorld* GetBoxWorld() const { return m_poBoxWorld; }
  void BuildGhostModels() override;
  void PreloadResources() override;
  void ReleasePendingWorld() override;
  bool AreResourcesReady() override;

 private:
  ORV::CEngine* m_poEngine = nullptr;
  ORV::CWorld* m_poBoxWorld = nullptr;
};
