/*
 * Equips a camera object with an optical camera and a controller, and registers the creators of
 * the camera classes. The optical camera comes from the registry by class id, so its class must be
 * registered before parts are attached; otherwise the object gets a null optical camera.
 */
#include "engine/runtime/CameraObjectParts.h"

#include "engine/runtime/FirstPersonCamera.h"
#include "engine/runtime/FirstPersonCameraEX.h"
#include "engine/runtime/OrbitCameraEX.h"
#include "engine/runtime/PanCameraEX.h"
#include "orv/ClassIds.h"
#include "orv/Registry.h"

namespace ORV {

void AttachCameraObjectParts(CCameraEX& object, CCameraTransform* controller) {
  CObject3d* made = nullptr;
  if (TRegistry<CObject3d>* objects = TRegistry<CObject3d>::GetInstance())
    if (TRegistry<CObject3d>::CreateFunc create = objects->GetCreateFunc(ClassId::CCamera)) made = create();
  // Only a real camera serves as the optical camera.
  CCamera* optical = made && made->GetClassId() == ClassId::CCamera ? static_cast<CCamera*>(made) : nullptr;
  // An object of another class is of no use here and would leak if it were not released.
  if (made && !optical) made->Release();
  object.SetOpticalCamera(optical);
  object.SetTransform(controller);
  // The camera object holds its own references now, so the creator's and the caller's are dropped.
  if (optical) optical->Release();
  if (controller) controller->Release();
}

void RegisterCameraControllerClasses() {
  if (TRegistry<CObject3d>* objects = TRegistry<CObject3d>::GetInstance()) {
    objects->Register(ClassId::CFirstPersonCamera, &CFirstPersonCamera::Create);
    objects->Register(ClassId::CFirstPersonCameraEX, &CFirstPersonCameraEX::Create);
    objects->Register(ClassId::COrbitCameraEX, &COrbitCameraEX::Create);
    objects->Register(ClassId::CPanCameraEX, &CPanCameraEX::Create);
  }
}

}  // namespace ORV
