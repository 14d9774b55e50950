// What the shell uses of the race scene: the resource helper's building of
// the ghost's bike and rider models on the render side; for the game-flow
// states also the resource helper's preloading and pending world, the
// front end's 3-D scenes (paddock show, pit box, podium), the starting-grid
// scene and the managers made at start-up.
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
  virtual void CreateSceneManagers() = 0;

  // The front end's 3-D scenes (the box manager): loaded means one of the
  // paddock show, pit box or podium is the current scene; the box state is
  // that scene (0 none, 1 paddock show, 2 pit box, 3 podium).
  virtual bool IsBoxSceneLoaded() = 0;
  virtual bool IsBoxManagerReady() = 0;
  virtual int32_t GetBoxState() = 0;
  virtual void CreateBoxWorld() = 0;
  virtual void LoadPaddockShow() = 0;
  // Leaving the box or the track: the pit box goes.
  virtual void UnloadBox() = 0;
  virtual void LoadBoxScene() = 0;
  // Gives the box the race selection's rider and team.
  virtual void SetBoxSelection() = 0;
  // Leaving the riders' scene: the paddock show goes.
  virtual void ResetBoxScene() = 0;
  virtual void RefreshScene() = 0;
  virtual void AttachSelectedBikeGraphics() = 0;

  // The box manager's listeners (told 0 to 3 by the cameras' walks) and
  // the walk of the box's current animated camera to a node: false when
  // there is no animated camera, it has no active node or the walk could
  // not start.
  virtual void AddBoxListener(IObject* listener) = 0;
  virtual void RemoveBoxListener(IObject* listener) = 0;
  virtual bool BeginCameraWalk(const char* node) = 0;
  // The podium scene: three riders (indices in the rider list, -1 none),
  // the podium kind ("Championship" or null) and the track (null for the
  // championship).
  virtual void LoadPodium(const int32_t* riders, const char* kind, const char* track) = 0;
  virtual void UnloadPodium() = 0;

  // The starting grid: the flow's grid state starts and stops its flight.
  virtual void PrepareGrid() = 0;
  virtual void ReleaseGrid() = 0;
};
