// What the camera controllers share in reading the player's input: finding
// or loading their action map, reading an action by name (a missing action
// is idle), the zoom-step input and the mouse-drag input. The controllers
// (free-fly, first person, orbit, pan) live beside the input manager
// because the scene may not read it.
#pragma once

#include <cstdint>

#include "engine/scene/CameraEX.h"
#include "engine/runtime/InputManager.h"
#include "orv/GVector.h"
#include "orv/TString.h"

namespace ORV {
namespace CameraTransformInput {

// The map the controllers read when the caller names none.
constexpr const char* kDefaultActionMap = "CameraTransformActions";
// One wheel notch.
constexpr int32_t kWheelStep = 120;

// The map's index for player 0 when loaded; else loads it from file for
// player 0 and device 0. name takes mapName (or the default), index the map
// index or -1. Answers whether the map is there.
bool FindOrLoadActionMap(CInputManager& input, const char* file, const char* mapName, TString<char>& name,
                         int32_t& index);

// The action's value, or false when the map lacks it.
bool ReadAction(CInputManager& input, int32_t mapIndex, const char* action, int32_t& value);
// The action's value; 0 when the map lacks it.
int32_t ActionValue(CInputManager& input, int32_t mapIndex, const char* action);

// "CAM_ZOOM" in wheel notches, else one step in or out from "CAM_ZOOMIN" or
// "CAM_ZOOMOUT", applied to the camera's optical zoom. True when it zoomed.
bool ApplyZoomStep(CCameraEX& camera, CInputManager& input, int32_t mapIndex, float zoomStep);

// The mouse drag as a magnitude and a sign: the larger of the two drag
// axes decides the sign, the magnitude is the mean of both.
struct SMouseDrag {
  int32_t magnitude = 0;
  int32_t sign = 1;
};
SMouseDrag ReadMouseDrag(CInputManager& input, int32_t mapIndex);

// The unit world axis the drag modifier selects (4 X, 32 Y, 256 Z) from the
// camera object's world matrix; zero for any other modifier.
GVector3 ModifierAxis(const CCameraEX& camera, int32_t modifier);
// v scaled to unit length; zero stays zero.
GVector3 NormalizedOrZero(const GVector3& v);

// The move keys ("CAM_STRAFE_LEFT/RIGHT", "CAM_MOVE_FORWARD/BACKWARD",
// "CAM_MOVE_UP/DOWN", one unit each while held) and the pan axes
// ("CAM_PAN_X/Y", by their value) summed along the camera object's unit
// world axes. Not normalised: the controllers scale it themselves.
GVector3 KeyTranslation(const CCameraEX& camera, CInputManager& input, int32_t mapIndex);

// The first-person controllers' movement: each held move action sets its
// component of the camera-space velocity to value x dt x scale (strafe
// also x handedness); components without input keep their value.
void ReadMoveVelocity(CInputManager& input, int32_t mapIndex, float dt, const GVector3& scale, float handedness,
                      GVector3& velocity);
// The first-person controllers' turns, added to yaw and pitch in degrees:
// "CAM_YAW" and "CAM_YAW_RIGHT" less "CAM_YAW_LEFT" by yawUnit, "CAM_PITCH"
// by pitchUnit and "CAM_PITCH_DOWN" less "CAM_PITCH_UP" by pitchUnit x
// pitchSign. A value whose size is under deadZone counts as none.
void AddTurns(CInputManager& input, int32_t mapIndex, int32_t deadZone, float yawUnit, float pitchUnit, float pitchSign,
              float& yaw, float& pitch);

}  // namespace CameraTransformInput
}  // namespace ORV
