/*
 * Builds concrete cameras from parameter records, with one replaceable factory for the process.
 * Create picks the class by id and hands the new object to Finish, which attaches the record and
 * builds it. Get returns the installed factory, or a built-in one when none is installed.
 */
#include "libs/camera/CKD_CameraFactory.h"

#include <atomic>

#include "libs/camera/CKD_AnimatedCamera.h"
#include "libs/camera/CKD_CameraReferenceSet.h"
#include "libs/camera/CKD_CameraSet.h"
#include "libs/camera/CKD_FallCamera.h"
#include "libs/camera/CKD_InternalCamera.h"
#include "libs/camera/CKD_OrbitCamera.h"
#include "libs/camera/CKD_Qrb2001Camera.h"
#include "libs/camera/CKD_RearCamera.h"
#include "libs/camera/CKD_SimpleAnimatedCamera.h"
#include "libs/camera/CKD_StillCamera.h"
#include "libs/camera/CKD_TvCamera.h"
#include "libs/camera/CKD_TvCameraSet.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/camera/CameraReport.h"

namespace cameralib {

namespace {
std::atomic<CKD_CameraFactory*> g_installedCameraFactory{nullptr};
}  // namespace

CKD_CameraFactory::~CKD_CameraFactory() {
  CKD_CameraFactory* self = this;
  // A failed exchange overwrites its expected value, which is why a local copy of this is passed.
  // The installed pointer is cleared only when it still names this factory.
  g_installedCameraFactory.compare_exchange_strong(self, nullptr);
}

CKD_CameraFactory& CKD_CameraFactory::Get() {
  // The built-in factory is constructed on the first call, and the language makes that
  // initialisation thread-safe.
  static CKD_CameraFactory s_own;
  CKD_CameraFactory* f = g_installedCameraFactory.load();
  return f ? *f : s_own;
}

// The factory is not owned, so it must stay alive while installed; its destructor uninstalls it.
void CKD_CameraFactory::Install(CKD_CameraFactory* factory) { g_installedCameraFactory.store(factory); }

CKD_Camera* CKD_CameraFactory::Finish(CKD_Camera* camera, const CKD_Camera::SKD_Params* params) {
  // The record must be set before Build, which reads the behaviour list from it and would create
  // nothing without it. Build is virtual, so a camera class that overrides it has its own version
  // run here.
  camera->SetParams(params);
  camera->Build();
  return camera;
}

CKD_Camera* CKD_CameraFactory::Create(const CKD_Camera::SKD_Params* p) {
  if (!p) return nullptr;
  const uint32_t id = p->m_uiClassId;
  CKD_Camera* c = nullptr;
  if (id == ClassIds::TvCamera())
    c = new CKD_TvCamera();
  else if (id == ClassIds::CameraSet())
    c = new CKD_CameraSet();
  else if (id == ClassIds::TvCameraSet())
    c = new CKD_TvCameraSet();
  else if (id == ClassIds::StillCamera())
    c = new CKD_StillCamera();
  else if (id == ClassIds::RearCamera())
    c = new CKD_RearCamera();
  else if (id == ClassIds::Qrb2001Camera())
    c = new CKD_Qrb2001Camera();
  else if (id == ClassIds::InternalCamera())
    c = new CKD_InternalCamera();
  else if (id == ClassIds::FallCamera())
    c = new CKD_FallCamera();
  else if (id == ClassIds::OrbitCamera())
    c = new CKD_OrbitCamera();
  else if (id == ClassIds::CameraReferenceSet())
    c = new CKD_CameraReferenceSet();
  else if (id == ClassIds::AnimatedCamera())
    c = new CKD_AnimatedCamera();
  else if (id == ClassIds::SimpleAnimatedCamera())
    c = new CKD_SimpleAnimatedCamera();
  if (!c) {
    CameraReport("cameralib::CKD_CameraFactory::Create", "false", "Unknown Camera Type");
    return nullptr;
  }
  // The caller receives ownership and gives the camera back through Destroy; the record stays with
  // its loader.
  return Finish(c, p);
}

// Deleting through the root type works because its destructor is virtual; the camera's destructor
// then destroys its behaviours.
void CKD_CameraFactory::Destroy(CKD_CameraLibObj* object) { delete object; }

}  // namespace cameralib
