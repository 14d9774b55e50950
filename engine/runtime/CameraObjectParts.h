// The set-up the ready-made camera objects share: an optical camera made
// through the scene-object registry and the given controller, both handed
// to the camera object (which takes its own references).
#pragma once

#include "engine/scene/CameraEX.h"

namespace ORV {

// Takes the caller's reference to controller (which may be null).
void AttachCameraObjectParts(CCameraEX& object, CCameraTransform* controller);
// Registers the first-person camera and the three camera objects with the
// scene-object registry (registering again changes nothing); the optical
// cameras they make need the scene's classes registered too.
ORV_API void RegisterCameraControllerClasses();

}  // namespace ORV
