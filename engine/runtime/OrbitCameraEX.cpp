/*
 * Gives a camera object its trackball controller at construction; Create makes the whole through
 * the engine's allocator as a scene object.
 */
#include "engine/runtime/OrbitCameraEX.h"

#include "engine/runtime/CameraObjectParts.h"
#include "engine/runtime/OrbitCameraTransform.h"
#include "orv/Memory.h"

namespace ORV {

COrbitCameraEX::COrbitCameraEX() { AttachCameraObjectParts(*this, GMemNew<COrbitCameraTransform>(gmem, __FILE__, __LINE__, __func__)); }

CObject3d* COrbitCameraEX::Create() { return GMemNew<COrbitCameraEX>(gmem, __FILE__, __LINE__, __func__); }

}  // namespace ORV
