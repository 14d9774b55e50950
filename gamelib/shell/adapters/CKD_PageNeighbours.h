// CKD_PageNeighbours: the instances the pit-box and race pages reach their
// neighbours through, registered by the game module while it runs: the
// flow and the race behind the box pages (IKD_BoxFlow), the podium's rider
// and kind (IKD_PodiumFlow), the box manager's podium with its camera
// (IKD_PodiumScene), the starting-grid scene whose listeners hear the grid
// camera's flight (IKD_RaceGridScene) and the menu background's video
// (IKD_BackgroundVideo). Install registers them all; Uninstall takes the
// grid scene's listeners back and unregisters whatever is still ours.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/IKD_BackgroundVideo.h"
#include "gamelib/menus/base/IKD_PodiumScene.h"
#include "gamelib/menus/base/IKD_RaceGridScene.h"
#include "gamelib/menus/box/IKD_BoxFlow.h"
#include "gamelib/menus/race/IKD_PodiumFlow.h"

class CKD_BoxCameraLink;

class CKD_PageNeighbours {
 public:
  // The flow's current page, its events, the current race's riders,
  // weather and session time.
  class BoxFlow : public IKD_BoxFlow {
   public:
    const char* GetCurrentMovieName() override;
    bool PostEvent(const char* event, int priority) override;
    int32_t GetRaceVehicleCount() override;
    int32_t GetRaceWeather() override;
    float GetRemainingSessionTime() override;
    void SkipSessionTime() override;
  };
  // The championship's leader after its last event, else the race's winner.
  class PodiumFlow : public IKD_PodiumFlow {
   public:
    CDB_Pilot* GetPodiumRider() override;
    const char* GetPodiumKind() override;
  };
  // The box manager's podium and the box cameras' current animated camera.
  class PodiumScene : public IKD_PodiumScene {
   public:
    void SetCameras(CKD_BoxCameraLink* cameras) { m_pCameras = cameras; }
    int CountCameraNodes(const char* containing) override;
    bool HasActiveCameraNode() override;
    void TeleportCameraTo(const char* node) override;
    void WalkCameraTo(const char* node) override;
    void StopPodiumAnimators() override;
    void PlayPodiumAnimators() override;
    // The box manager has no rebuild of its own yet: the mark is kept here.
    void RequestRebuild() override { m_bRebuild = true; }
    void ClearRebuild() override { m_bRebuild = false; }
    bool IsRebuildRequested() const { return m_bRebuild; }
    float Random() override;

   private:
    CKD_BoxCameraLink* m_pCameras = nullptr;
    bool m_bRebuild = false;
  };
  class RaceGridScene : public IKD_RaceGridScene {
   public:
    IObject* GetNotifier() override;
  };
  class BackgroundVideo : public IKD_BackgroundVideo {
   public:
    bool IsPlaying() override;
  };

  static void Install(CKD_BoxCameraLink* cameras);
  static void Uninstall();

  static BoxFlow& GetBoxFlow();
  static PodiumFlow& GetPodiumFlow();
  static PodiumScene& GetPodiumScene();
  static RaceGridScene& GetRaceGridScene();
  static BackgroundVideo& GetBackgroundVideo();
};
