// What the shell uses of the race scene: the resource helper's building of
// the ghost's bike and rider models on the render side; for the game-flow
// states also the resource helper's preloading and pending world, the
// pit-box scene (box, paddock show, podium), the starting-grid scene and
// the managers made at start-up. The operations added for the game flow
// answer as the stand-in does (nothing loaded) unless the race scene
// overrides them.
#pragma once

#include <cstdint>

class IObject;

class IKD_RaceScene {
 public:
  virtual ~IKD_RaceScene() = default;
  virtual void BuildGhostModels() = 0;

  // The resource helper.
  virtual void PreloadResources() {}
  virtual void ReleasePendingWorld() {}
  virtual bool AreResourcesReady() { return false; }
  virtual void LoadTrackEnvironment(int32_t /*weather*/) {}
  // The race-advice, pit-box, race-grid and crowd managers of start-up.
  virtual void CreateSceneManagers() {}

  // The pit-box scene.
  virtual bool IsBoxSceneLoaded() { return false; }
  virtual bool IsBoxManagerReady() { return false; }
  virtual int32_t GetBoxState() { return 0; }
  virtual void CreateBoxWorld() {}
  virtual void LoadPaddockShow() {}
  virtual void ReleasePaddockShow() {}
  virtual void LoadBoxScene() {}
  // Gives the box the race manager's current bike and rider.
  virtual void SetBoxSelection() {}
  virtual void ResetBoxScene() {}
  virtual void RefreshBoxScene(int32_t /*mode*/) {}
  virtual void AttachSelectedBikeGraphics() {}

  // The pit-box manager's listeners (told 1 to 3 when a camera walk ends)
  // and the walk of the box's current animated camera to a node: false
  // when there is no animated camera, it has no active node or the walk
  // could not start.
  virtual void AddBoxListener(IObject* /*listener*/) {}
  virtual void RemoveBoxListener(IObject* /*listener*/) {}
  virtual bool BeginCameraWalk(const char* /*node*/) { return false; }
  // The podium scene: three riders (ids, -1 none), the podium kind
  // ("Championship" or null) and the track (null for the championship).
  virtual void LoadPodium(const int32_t* /*riders*/, const char* /*kind*/, const char* /*track*/) {}
  virtual void ReleasePodium() {}

  // The starting grid.
  virtual void PrepareGrid() {}
  virtual void ReleaseGrid() {}
};
