// CKD_GameCameraFactory: the camera factory the game installs, so that the
// library's sets can also hold the game's own cameras: a "BoxCamera" record
// becomes a CKD_BoxCamera, every other record goes to the library's
// factory.
#pragma once

#include "libs/camera/CKD_CameraFactory.h"

class CKD_GameCameraFactory : public cameralib::CKD_CameraFactory {
 public:
  cameralib::CKD_Camera* Create(const cameralib::CKD_Camera::SKD_Params* params) override;

  // The process's game factory, installed on first use.
  static CKD_GameCameraFactory& InstallOnce();
};
