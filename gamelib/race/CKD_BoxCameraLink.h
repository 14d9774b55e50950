// CKD_BoxCameraLink: the box camera manager behind the front-end scenes'
// camera interface. It owns the manager with the three virtual camera
// names ("Box", "Paddock", "Podium"), makes the paddock, pit-box and podium
// cameras with their node graphs, and lends them the scene world's engine
// camera. The scene world's animations and animators reach the cameras
// through the holder (SetAnimations): the link copies the world's lists
// each time a scene's camera is chosen, as the scene has just loaded them.
#pragma once

#include <memory>

#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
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
  // The world whose animations the cameras play (Init gives the scene
  // world; not held). Null lets go of the copies: before the world goes.
  void SetAnimationWorld(ORV::CWorld* world);
  // Copies the animation world's animations and animators into the
  // holder's lists (empty without a world).
  void RefreshAnimations();
  CKD_BoxCameraMng& GetManager() { return m_oManager; }
  const SKD_BoxSceneHolder& GetHolder() const { return m_oHolder; }

 private:
  ORV::CWorld* m_pAnimationWorld = nullptr;
  ORV::CAnimationManager m_oAnimations;
  ORV::CAnimatorManager m_oAnimators;
  CKD_BoxCameraMng m_oManager{"Box", "Paddock", "Podium"};
  SKD_BoxSceneHolder m_oHolder;
};
