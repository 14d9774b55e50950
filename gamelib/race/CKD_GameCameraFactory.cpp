/*
 * Makes a box camera for its own class id and leaves other records, null included, to the base
 * factory.
 */
#include "gamelib/race/CKD_GameCameraFactory.h"

#include "gamelib/race/CKD_BoxCamera.h"
#include "orv/Hash.h"

cameralib::CKD_Camera* CKD_GameCameraFactory::Create(const cameralib::CKD_Camera::SKD_Params* params) {
  if (params && params->m_uiClassId == ORV::Hash32("BoxCamera")) return Finish(new CKD_BoxCamera(), params);
  return cameralib::CKD_CameraFactory::Create(params);
}

CKD_GameCameraFactory& CKD_GameCameraFactory::InstallOnce() {
  static CKD_GameCameraFactory s_factory;
  // Runs on each call, though the factory itself is made once.
  cameralib::CKD_CameraFactory::Install(&s_factory);
  return s_factory;
}
