// CKD_BoxCamera: the animated camera of a front-end scene (pit box, paddock
// show, podium). It passes its walk events to its owner's listeners (0 walk
// started, 1 ended, 2 redirected, 3 teleported), so the menus learn when a
// move is over. WalkTo and TeleportTo take node names, as the menus give
// them.
#pragma once

#include "libs/camera/CKD_AnimatedCamera.h"

class IObject;

class CKD_BoxCamera : public cameralib::CKD_AnimatedCamera {
 public:
  void OnAnimationEvent(int code) override;

  void SetOwner(IObject* owner) { m_pOwner = owner; }
  IObject* GetOwner() const { return m_pOwner; }
  // False without such a node or when the walk cannot begin.
  bool WalkTo(const char* node);
  bool TeleportTo(const char* node);

 private:
  IObject* m_pOwner = nullptr;
};
