/*
 * Creates an object by class id, gives it back if it turns out to be no camera, and otherwise sets
 * its coordinate system.
 */
#include "engine/scene/CameraManager.h"

#include "engine/scene/Objects3dManager.h"

namespace ORV {

CCamera* CCameraManager::Create(unsigned int classId, eCoordSystemType type) {
  CObject3d* object = CObjects3dManager::Create(classId);
  if (!object) return nullptr;
  CCamera* camera = dynamic_cast<CCamera*>(object);
  if (!camera) {
    object->Release();
    return nullptr;
  }
  camera->SetCoordSystemType(type);
  return camera;
}

}  // namespace ORV
