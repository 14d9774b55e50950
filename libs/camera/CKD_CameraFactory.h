// CKD_CameraFactory: builds a camera from a parameter record, choosing the
// class by the record's class id. One factory serves the process: sets and
// reference sets reach it through Get(), so a factory the game installs
// (which knows the game's own cameras) also serves the library's sets.
#pragma once

#include "libs/camera/CKD_Camera.h"

namespace cameralib {

class CKD_CameraFactory {
 public:
  CKD_CameraFactory() = default;
  // Uninstalls itself when it is the installed factory.
  virtual ~CKD_CameraFactory();
  CKD_CameraFactory(const CKD_CameraFactory&) = delete;
  CKD_CameraFactory& operator=(const CKD_CameraFactory&) = delete;

  // The camera for the record (built, record stored), or null with the
  // report "Unknown Camera Type" for an id that is not creatable.
  virtual CKD_Camera* Create(const CKD_Camera::SKD_Params* params);
  // Tolerates null.
  virtual void Destroy(CKD_CameraLibObj* object);

  // The installed factory, else the library's own.
  static CKD_CameraFactory& Get();
  // Installs a factory (null: back to the library's own).
  static void Install(CKD_CameraFactory* factory);

 protected:
  // Constructs the camera, stores the record and builds it.
  static CKD_Camera* Finish(CKD_Camera* camera, const CKD_Camera::SKD_Params* params);
};

}  // namespace cameralib
