// CKD_RaceViewManger: the race's camera manager. It owns the race's camera
// tree: the records of "Data\Cameras.xml" (in-game, replay and highlight
// groups, fall, orbit, umbrella and track-background cameras) with the
// track's TV cameras beside them, finds its cameras by name, and once per
// application frame fills the frame record from the followed bike (its
// frame, speed, place on the track and rider), lets the current view
// compute and drives the engine camera. The front end and the race switch
// its views (in-game, TV, replay, highlight, cockpit, orbit, umbrella).
//
// Without a renderer there is no engine camera: the record is computed all
// the same. The after-effect settings go to the race world's parameter
// objects (nowhere while there is no race world).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/race/CKD_RaceAfterEffects.h"
#include "libs/camera/AfterEffectParams.h"
#include "libs/camera/CKD_AfxVirtualCameraMng.h"
#include "libs/camera/CKD_CameraMng.h"
#include "libs/camera/CKD_TvCameraFile.h"

class CAbsRace;
class IKD_RaceWorld;
class CKD_OrbitInput;
class CKD_RiderComponent;
class CKD_Vehicle;

namespace ORV {
class CInputManager;
}

namespace cameralib {
class CKD_InternalCamera;
class CKD_OrbitCamera;
class IKD_CameraInput;
}  // namespace cameralib

class CKD_RaceViewManger : public cameralib::CKD_CameraMng {
 public:
  // The after-effect contexts of the views.
  enum EContext : uint32_t { CONTEXT_INGAME = 0, CONTEXT_TV = 1, CONTEXT_HIGHLIGHT = 2, CONTEXT_REPLAY = 3 };
  static constexpr const char* kCameraFile = "Data\\Cameras.xml";
  static constexpr float kRearBlendTime = 0.5f;
  // Bikes and riders closer than this to the orbit eye push it up.
  static constexpr float kObstacleRadius = 1.5f;

  CKD_RaceViewManger();
  ~CKD_RaceViewManger() override;

  // Reads the camera file and the track's TV cameras (the scene
  // description's "CamFile"), builds the tree and finds the cameras; runs
  // once (later calls answer the first result). False when the camera file
  // does not load; the manager then has no cameras and does nothing.
  bool Init(CAbsRace* race, const char* climate);
  // The climate name of a race's weather (0 sunny, 1 wet, 2 cloudy, 3
  // rainy); sunny for any other value.
  static const char* ClimateName(int32_t weather);
  // The same from records already in memory (the tests, tools): the tree
  // record is borrowed and must outlive the manager.
  bool InitFromRecords(CAbsRace* race, cameralib::CKD_Camera::SKD_Params* tree);
  bool IsInitialised() const { return m_bInitialised; }

  void SelectInGameView();
  void SelectTvView();
  void SelectHighlightView();
  void SelectReplayView();
  void SelectUmbrellaView();
  void SelectCockpitView(bool lock);
  void ClearCockpitLock() { m_bCockpitLock = false; }
  void SelectNextGameCamera();
  void SelectNextReplayCamera();
  void SelectHighlightCamera(bool tv);
  void SetLookingBack(bool back);
  void EnterOrbitView();
  void LeaveOrbitView();

  // The per-frame update.
  void UpdateFrame(float dt);
  // Gives every camera the after-effect settings of the race's weather
  // from the virtual camera manager (Init runs it once).
  void ApplyVirtualCameras();
  cameralib::CKD_AfxVirtualCameraMng& GetAfxManager() { return m_oAfx; }
  int32_t GetWeather() const { return m_iWeather; }

  // Overridden camera-set operations.
  void Activate(cameralib::SKD_CameraData& d) override;
  bool GetTransition(cameralib::CKD_Camera* from, cameralib::CKD_Camera* to,
                     cameralib::SKD_TransitionRequest& request) override;

  // What the race provides once it has them: the world's engine camera and
  // the default clip distances of the race scene, the aspect ratio, the
  // orbit input. The replay's state (2 and 3 play back) is the race's
  // own; SetReplayState stands in for a playback the race does not run
  // (a tool showing a live race through the replay's cameras).
  void SetEngineCamera(ORV::CCamera* camera) { m_pEngineCamera = camera; }
  // The race world told of every camera-set activation and transition test
  // (a full refresh of its levels of detail and environment map).
  void SetRaceWorld(IKD_RaceWorld* world);
  void SetSceneClipDistances(float zNear, float zFar) {
    m_fDefaultNear = zNear;
    m_fDefaultFar = zFar;
  }
  void SetAspectRatio(float aspect) { m_fAspect = aspect; }
  void SetReplayState(int32_t state) { m_iReplayState = state; }
  void BindOrbitInput(const cameralib::IKD_CameraInput* input);
  // Binds the orbit camera to the engine input manager's "OrbitScript" map
  // (loaded here when missing, unloaded with the manager).
  void BindEngineInput(ORV::CInputManager* input);
  // Follows a vehicle (default: the first local rider's, else vehicle 0).
  void SetFollowedVehicle(int32_t index);
  // The followed rider's fall time (above 0 while he is down); a stand-in
  // input until the rider component reports it.
  void SetFollowedRiderFallTime(float seconds);

  // The camera-cut flag: raised whenever a camera set is activated or a
  // transition is asked for, so the race world refreshes its levels of
  // detail and environment maps in full. The world takes (and clears) it.
  bool TakeCameraCut() {
    const bool cut = m_bCameraCut;
    m_bCameraCut = false;
    return cut;
  }

  // Read-side accessors.
  uint32_t GetContext() const { return m_uContext; }
  int32_t GetFollowedVehicle() const { return m_iFollowed; }
  // The rider of vehicle index, and of the vehicle the cameras follow, as
  // the race's graphics give them (null: none).
  CKD_RiderComponent* GetRider(int32_t vehicle) const;
  CKD_RiderComponent* GetFollowedRider() const;
  bool IsCockpitLocked() const { return m_bCockpitLock; }
  bool IsFallenShown() const { return m_bFallen; }
  cameralib::CKD_Camera* GetCurrentView() { return GetActiveLeaf(); }
  cameralib::CKD_CameraSet* GetTvSet() const { return m_pTvSet; }
  cameralib::CKD_CameraSet* GetMainSet() const { return m_pMainSet; }
  cameralib::CKD_CameraSet* GetGameSet() const { return m_pGameSet; }
  cameralib::CKD_CameraSet* GetReplaySet() const { return m_pReplaySet; }
  cameralib::CKD_CameraSet* GetHighlightSet() const { return m_pHighlightSet; }
  cameralib::CKD_Camera* GetFallCamera() const { return m_pFallCamera; }
  cameralib::CKD_Camera* GetOrbitCamera() const { return m_pOrbitCamera; }
  cameralib::CKD_Camera* GetUmbrellaCamera() const { return m_pUmbrellaCamera; }
  cameralib::CKD_Camera* GetTrackBackgroundCamera() const { return m_pTrackBackgroundCamera; }
  cameralib::CKD_Camera* GetCockpitCamera() const { return m_pCockpitCamera; }
  const std::vector<cameralib::SKD_CameraObstacle>& GetObstacles() const { return m_oObstacles; }

  // The game camera mode remembered across races (0: none yet).
  static int32_t GetRememberedGameMode();
  static void SetRememberedGameMode(int32_t mode);

 private:
  bool BuildTree(cameralib::CKD_Camera::SKD_Params* tree);
  void FindHandles();
  // The track-background camera takes the track record's view.
  void SetTrackBackground();
  bool IsCurrentIn(cameralib::CKD_CameraSet* child) const;
  // The race's own playback (replay or highlights), or the state set.
  bool IsReplayPlaying() const;
  CKD_Vehicle* FollowedVehicle() const;
  void FillObstacles();
  void FillVehiclePart(CKD_Vehicle& v);
  void ApplyToCameras(cameralib::CKD_Camera* camera, int depth);
  void ApplyToTvCameras(cameralib::CKD_CameraSet* set, int depth);

  CAbsRace* m_pRace = nullptr;
  bool m_bInitialised = false;
  bool m_bInitResult = false;
  int32_t m_iFollowed = -1;
  const CKD_Vehicle* m_pFollowedSeen = nullptr;
  uint32_t m_uModelHash = 0;
  bool m_bFallen = false;
  bool m_bActivationPending = true;
  bool m_bCockpitLock = false;
  bool m_bCameraCut = false;
  IKD_RaceWorld* m_pRaceWorld = nullptr;

  cameralib::CKD_Camera::SKD_Params* m_pLoadedTree = nullptr;  // owned when read from the file
  bool m_bOwnsTree = false;
  cameralib::CKD_CameraSet::SKD_Params m_oRootRecord;
  std::vector<cameralib::CKD_Camera::SKD_Params*> m_oRootChildren;
  // Made before the TV cameras are read: their loader hands it their
  // virtual cameras.
  cameralib::CKD_AfxVirtualCameraMng m_oAfx;
  cameralib::CKD_TvCameraFile m_oTvFile;

  cameralib::CKD_Camera* m_pFallCamera = nullptr;
  cameralib::CKD_Camera* m_pTrackBackgroundCamera = nullptr;
  cameralib::CKD_Camera* m_pOrbitCamera = nullptr;
  cameralib::CKD_Camera* m_pCockpitCamera = nullptr;
  cameralib::CKD_Camera* m_pUmbrellaCamera = nullptr;
  cameralib::CKD_CameraSet* m_pTvSet = nullptr;
  cameralib::CKD_CameraSet* m_pMainSet = nullptr;
  cameralib::CKD_CameraSet* m_pGameSet = nullptr;
  cameralib::CKD_CameraSet* m_pReplaySet = nullptr;
  cameralib::CKD_CameraSet* m_pHighlightSet = nullptr;

  ORV::CCamera* m_pEngineCamera = nullptr;
  float m_fDefaultNear = -1.0f;
  float m_fDefaultFar = -1.0f;
  float m_fAspect = 4.0f / 3.0f;
  int32_t m_iWeather = 1;
  uint32_t m_uContext = CONTEXT_INGAME;
  int32_t m_iReplayState = 0;
  float m_fRiderFallTime = 0.0f;
  int32_t m_iHighlightSeed = 0;
  bool m_bHighlightSeeded = false;

  std::unique_ptr<CKD_OrbitInput> m_pOrbitInput;
  std::vector<cameralib::SKD_CameraObstacle> m_oObstacles;
  cameralib::SKD_GroundContact m_oGround;
  // The race world's after-effect parameter objects, as the cameras see them.
  CKD_RaceAfterEffects m_oAfterEffects;
};
