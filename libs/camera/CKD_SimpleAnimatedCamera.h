// CKD_SimpleAnimatedCamera: a camera that rides an animated scene object
// (the umbrella view, the grid): the engine camera is parented to the
// object, which the scene's animation moves.
#pragma once

#include "libs/camera/CKD_Camera.h"

namespace ORV {
class CObject3d;
}

namespace cameralib {

class CKD_SimpleAnimatedCamera : public CKD_Camera {
 public:
  void Update(SKD_CameraData& d) override;

  // Set by the scene that owns the object.
  void SetObject(ORV::CObject3d* object) { m_pObject = object; }
  ORV::CObject3d* GetObject() const { return m_pObject; }
  void SetFovDegrees(float degrees) { m_fFovDegrees = degrees; }
  float GetFovDegrees() const { return m_fFovDegrees; }

 private:
  ORV::CObject3d* m_pObject = nullptr;
  float m_fFovDegrees = 60.0f;
};

}  // namespace cameralib
