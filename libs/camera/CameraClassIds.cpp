/*
 * Turns the camera type names into 32-bit ids and lists the names for registration. An id function
 * hashes its name on the first call and answers the stored value afterwards.
 */
#include "libs/camera/CameraClassIds.h"

#include "orv/Hash.h"

namespace cameralib {

namespace {
// The closing null marks the end, since callers receive a bare pointer without a count.
const char* const kCameraTypeNames[] = {
    "CameraMng",         "CameraSet",     "BehavAnticipation",    "BehavCollision", "BehavTargetNoise",
    "BehavVibration",    "FallCamera",    "InternalCamera",       "RearCamera",     "Qrb2001Camera",
    "StillCamera",       "AnimatedCamera", "SimpleAnimatedCamera", "BehavZoom",      "OrbitCamera",
    "CameraReferenceSet", "TvCamera",      "TvCameraSet",          nullptr};
}  // namespace

const char* const* GetRegisteredTypeNames() { return kCameraTypeNames; }

// The # operator makes the argument itself the hashed text: CAMERA_CLASS_ID(TvCamera) hashes
// "TvCamera", so renaming a function here also changes its id.
#define CAMERA_CLASS_ID(name)                            \
  uint32_t ClassIds::name() {                            \
    static const uint32_t s_id = ORV::Hash32(#name);     \
    return s_id;                                         \
  }
CAMERA_CLASS_ID(CameraMng)
CAMERA_CLASS_ID(CameraSet)
CAMERA_CLASS_ID(CameraReferenceSet)
CAMERA_CLASS_ID(TvCameraSet)
CAMERA_CLASS_ID(TvCamera)
CAMERA_CLASS_ID(StillCamera)
CAMERA_CLASS_ID(RearCamera)
CAMERA_CLASS_ID(Qrb2001Camera)
CAMERA_CLASS_ID(InternalCamera)
CAMERA_CLASS_ID(FallCamera)
CAMERA_CLASS_ID(OrbitCamera)
CAMERA_CLASS_ID(AnimatedCamera)
CAMERA_CLASS_ID(SimpleAnimatedCamera)
CAMERA_CLASS_ID(BehavAnticipation)
CAMERA_CLASS_ID(BehavCollision)
CAMERA_CLASS_ID(BehavTargetNoise)
CAMERA_CLASS_ID(BehavVibration)
CAMERA_CLASS_ID(BehavZoom)
#undef CAMERA_CLASS_ID

}  // namespace cameralib
