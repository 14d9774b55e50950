/*
 * Allocates a first-person controller in the constructor and gives it to AttachCameraObjectParts,
 * while Create allocates the whole camera object from the same allocator.
 */
#include "engine/runtime/FirstPersonCameraEX.h"

#include "engine/runtime/CameraObjectParts.h"
#include "engine/runtime/FirstPersonCameraTransform.h"
#include "orv/Memory.h"

namespace ORV {

CFirstPersonCameraEX::CFirstPersonCameraEX() { AttachCameraObjectParts(*this, GMemNew<CFirstPersonCameraTransform>(gmem, __FILE__, __LINE__, __func__)); }

CObject3d* CFirstPersonCameraEX::Create() { return GMemNew<CFirstPersonCameraEX>(gmem, __FILE__, __LINE__, __func__); }

}  // namespace ORV
