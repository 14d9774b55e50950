/*
 * Gives a camera object its pan controller at construction; Create makes the whole through the
 * engine's allocator as a scene object.
 */
#include "engine/runtime/PanCameraEX.h"

#include "engine/runtime/CameraObjectParts.h"
#include "engine/runtime/PanCameraTransform.h"
#include "orv/Memory.h"

namespace ORV {

CPanCameraEX::CPanCameraEX() { AttachCameraObjectParts(*this, GMemNew<CPanCameraTransform>(gmem, __FILE__, __LINE__, __func__)); }

CObject3d* CPanCameraEX::Create() { return GMemNew<CPanCameraEX>(gmem, __FILE__, __LINE__, __func__); }

}  // namespace ORV
