#include "gamelib/race/CKD_GameCameraFactory.h"

cameralib::CKD_Camera* CKD_GameCameraFactory::Create(const cameralib::CKD_Camera::SKD_Params* params) {
  return cameralib::CKD_CameraFactory::Create(params);
}

CKD_GameCameraFactory& CKD_GameCameraFactory::InstallOnce() {
  static CKD_GameCameraFactory s_factory;
  cameralib::CKD_CameraFactory::Install(&s_factory);
  return s_factory;
}
