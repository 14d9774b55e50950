// CKD_BoxCameraLink: the box camera manager behind the front-end scenes'
// camera interface. It owns the manager with the three virtual camera
// names ("Box", "Paddock", "Podium"), makes the paddock, pit-box and podium
// cameras with their node graphs, and lends them the scene world's engine
// camera. The world's animations reach the cameras once race rendering
// connects its menu world to the holder (SetAnimations).
#pragma once

#include <memory>

#include "gamelib/race/CKD_BoxCameraMng.h"
#include "gamelib/scene/IKD_BoxCameras.h"

class CKD_BoxCameraLink : public IKD_BoxCameras {
 public:
  CKD_BoxCameraLink();
  ~CKD_BoxCameraLink() override;

  void Init(IObject* owner, ORV::CWorld* world, const char* box, const char* paddock, const char* podium) override;
  void SetScene(int32_t scene) override;
  void Update(float dt) override;
  void Bind(ORV::CWorld* world) override;
  void Unbind() override;
  bool WalkTo(const char* node) override;
  bool TeleportTo(const char* node) override;

  void SetAnimations(ORV::CAnimationManager* animations, ORV::CAnimatorManager* animators);
  CKD_BoxCameraMng& GetManager() { return m_oManager; }

 private:
  CKD_BoxCameraMng m_oManager{"Box", "Paddock", "Podium"};
  SKD_BoxSceneHolder m_oHolder;
};
