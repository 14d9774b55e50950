// ORV::CCameraManager: the engine's list of cameras (one reference each),
// and the creation of a camera by class id in a given coordinate system.
#pragma once

#include "engine/scene/Camera.h"
#include "orv/Manager.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CCameraManager : public TManager<CCamera> {
 public:
  CCameraManager() {}
  CCameraManager(const CCameraManager& other) : TManager<CCamera>(other) {}
  CCameraManager& operator=(const CCameraManager& other) {
    TManager<CCamera>::operator=(other);
    return *this;
  }

  // A camera of the class registered under classId (TRegistry<CObject3d>)
  // in the coordinate system given, with one reference; null when the id is
  // not registered, the allocation fails or the class is not a camera.
  static CCamera* Create(unsigned int classId, eCoordSystemType type);
};

}  // namespace ORV
