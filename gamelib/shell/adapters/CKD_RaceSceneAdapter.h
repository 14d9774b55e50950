// CKD_RaceSceneAdapter: the shell's race-scene neighbour over the race
// resource helper. The game flow's preloading runs the real preload (the
// bikes and riders of the database), the ghost's bike is built for the
// player's rider, and the pending track world goes when the flow leaves
// the race. The box world is the menu world of race rendering (made once,
// through the engine's world registry) behind the box manager's paddock,
// pit box and podium; the starting grid runs on race rendering's world
// hooks. Bound to an engine it also registers the pages' neighbour
// instances (CKD_PageNeighbours), taken back when the resources go.
#pragma once

#include "gamelib/shell/adapters/IKD_RaceScene.h"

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

  ORV::CWorld* GetBoxWorld() const { return m_poBoxWorld; }
  void BuildGhostModels() override;
  void PreloadResources() override;
  void ReleasePendingWorld() override;
  bool AreResourcesReady() override;

  // Every application frame: the box manager's frame time and the grid
  // scene's update.
  void FrameUpdate(float frameTime);

  void CreateSceneManagers() override;
  bool IsBoxSceneLoaded() override;
  bool IsBoxManagerReady() override;
  int32_t GetBoxState() override;
  void CreateBoxWorld() override;
  void LoadPaddockShow() override;
  void UnloadBox() override;
  void LoadBoxScene() override;
  void SetBoxSelection() override;
  void ResetBoxScene() override;
  void RefreshScene() override;
  void AttachSelectedBikeGraphics() override;
  void AddBoxListener(IObject* listener) override;
  void RemoveBoxListener(IObject* listener) override;
  bool BeginCameraWalk(const char* node) override;
  void LoadPodium(const int32_t* riders, const char* kind, const char* track) override;
  void UnloadPodium() override;
  void PrepareGrid() override;
  void ReleaseGrid() override;

 private:
  // The game's menu world behind the pit box, set up with the default
  // pipeline until the box's scene gives its own.
  void MakeMenuWorld();
  // Says on the console which bike the box shows, once per bike it takes.
  void LogBoxBike();

  ORV::CEngine* m_poEngine = nullptr;
  ORV::CWorld* m_poBoxWorld = nullptr;
  const void* m_pLoggedBoxBike = nullptr;
};
