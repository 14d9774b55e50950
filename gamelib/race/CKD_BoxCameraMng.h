// CKD_BoxCameraMng: the camera manager of the front end's three scenes. It
// owns the paddock, pit-box and podium cameras (animated box cameras, each
// walking its own node graph), binds the current scene's camera to that
// scene's animations, and drives the scene's engine camera each frame.
// Each camera takes its after-effect settings from the virtual camera named
// at construction.
#pragma once

#include <cstdint>
#include <string>

#include "gamelib/race/CKD_BoxCamera.h"
#include "libs/camera/CKD_AfxVirtualCameraMng.h"
#include "libs/camera/CKD_CameraMng.h"

namespace ORV {
class CAnimationManager;
class CAnimatorManager;
class CCamera;
}  // namespace ORV

// What a box scene lends the manager: its engine camera, its clip
// distances and the animations its cameras ride.
struct SKD_BoxSceneHolder {
  ORV::CCamera* m_pCamera = nullptr;
  float m_fNear = 0.05f;
  float m_fFar = 80.0f;
  float m_fReserved = 0.0f;
  ORV::CAnimationManager* m_pAnimations = nullptr;
  ORV::CAnimatorManager* m_pAnimators = nullptr;
};

class CKD_BoxCameraMng : public cameralib::CKD_CameraMng {
 public:
  enum EScene : int { SCENE_PADDOCK = 0, SCENE_PIT_BOX = 1, SCENE_PODIUM = 2, kScenes = 3 };
  static constexpr const char* kAfxScript = "Data\\AfxFlow.afl";

  // The virtual camera names of the pit-box, paddock and podium cameras.
  CKD_BoxCameraMng(const char* boxAfx, const char* paddockAfx, const char* podiumAfx, float aspect = 4.0f / 3.0f);
  ~CKD_BoxCameraMng() override;

  // Loads "Data\AfxFlow.afl" (sunny) and gives each camera its virtual
  // camera's settings; once.
  void Init(SKD_BoxSceneHolder* holder);
  // Finds the named camera ("BoxCamera", "PaddockCamera", "PodiumCamera"),
  // sets its owner and loads its node graph for the scene.
  bool CreateBoxCamera(const char* name, IObject* owner, const char* xmlFile, const char* scene);
  void SetScene(int index);
  int GetScene() const { return m_iScene; }
  CKD_BoxCamera* GetCurrentAnimatedCamera() const;
  CKD_BoxCamera* GetCamera(int scene) const;
  void SetHolder(SKD_BoxSceneHolder* holder) { m_pHolder = holder; }
  void Update(float dt);
  using cameralib::CKD_CameraMng::Update;
  void Activate(cameralib::SKD_CameraData& d) override { cameralib::CKD_CameraSet::Activate(d); }

 private:
  int m_iScene = SCENE_PIT_BOX;
  bool m_bActivationPending = true;
  bool m_bInitialised = false;
  SKD_BoxSceneHolder* m_pHolder = nullptr;
  cameralib::CKD_CameraSet::SKD_Params m_oRoot;
  cameralib::CKD_AnimatedCamera::SKD_Params m_aoRecords[kScenes];
  cameralib::CKD_Camera::SKD_Params* m_apRecordList[kScenes] = {};
  std::string m_asAfxNames[kScenes];
  cameralib::CKD_AfxVirtualCameraMng m_oAfx;
  float m_fAspect;
};
