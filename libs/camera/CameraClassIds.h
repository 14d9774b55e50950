// Class ids of the camera library: the engine's 32-bit name hash of each
// type name, which is also the value of the records' m_uiClassId. The names
// are listed in the order the game registers them with its XML reader.
#pragma once

#include <cstdint>

namespace cameralib {

namespace ClassIds {
uint32_t CameraMng();
uint32_t CameraSet();
uint32_t CameraReferenceSet();
uint32_t TvCameraSet();
uint32_t TvCamera();
uint32_t StillCamera();
uint32_t RearCamera();
uint32_t Qrb2001Camera();
uint32_t InternalCamera();
uint32_t FallCamera();
uint32_t OrbitCamera();
uint32_t AnimatedCamera();
uint32_t SimpleAnimatedCamera();
uint32_t BehavAnticipation();
uint32_t BehavCollision();
uint32_t BehavTargetNoise();
uint32_t BehavVibration();
uint32_t BehavZoom();
}  // namespace ClassIds

// The type names in registration order (18 names), null-terminated.
const char* const* GetRegisteredTypeNames();

}  // namespace cameralib
