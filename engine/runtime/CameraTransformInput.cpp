/*
 * Reads named input actions for the camera controllers and turns them into zoom steps, drags,
 * directions, velocities and turns. The readers go through ActionValue, which answers 0 for an
 * absent map or action, so a binding that is not there acts like a key that is not pressed. Axes
 * are taken from the camera's world matrix and normalized, so a scaled camera does not distort
 * directions.
 */
#include "engine/runtime/CameraTransformInput.h"

#include <cstdlib>

#include "orv/Hash.h"

namespace ORV {
namespace CameraTransformInput {

// Looks for the map first and loads the file only if that fails, so controllers can share a loaded
// map. The name and index are written on failure too, and a negative index makes ReadAction answer
// false.
bool FindOrLoadActionMap(CInputManager& input, const char* file, const char* mapName, TString<char>& name,
                         int32_t& index) {
  name = mapName ? mapName : kDefaultActionMap;
  index = input.FindActionMap(name.c_str(), 0);
  if (index >= 0) return true;
  const bool loaded = file && input.LoadActionMap(file, name.c_str(), 0, 0);
  index = input.FindActionMap(name.c_str(), 0);
  return loaded && index >= 0;
}

// Leaves value untouched when it answers false, which lets a caller tell an absent action from one
// whose value is 0.
bool ReadAction(CInputManager& input, int32_t mapIndex, const char* action, int32_t& value) {
  if (mapIndex < 0) return false;
  SInputAction* found = input.GetActionByHash(mapIndex, Hash64(action));
  if (!found) return false;
  value = found->value;
  return true;
}

int32_t ActionValue(CInputManager& input, int32_t mapIndex, const char* action) {
  int32_t value = 0;
  return ReadAction(input, mapIndex, action, value) ? value : 0;
}

bool ApplyZoomStep(CCameraEX& camera, CInputManager& input, int32_t mapIndex, float zoomStep) {
  // Integer division drops partial notches, so a wheel value smaller than kWheelStep counts as 0
  // and the zoom keys are tried instead. If both keys are held, zooming in wins.
  int32_t notches = ActionValue(input, mapIndex, "CAM_ZOOM") / kWheelStep;
  if (notches == 0) {
    if (ActionValue(input, mapIndex, "CAM_ZOOMIN") != 0)
      notches = 1;
    else if (ActionValue(input, mapIndex, "CAM_ZOOMOUT") != 0)
      notches = -1;
    else
      return false;
  }
  camera.SetOpticalZoom(camera.GetOpticalZoom() + zoomStep * static_cast<float>(notches));
  return true;
}

SMouseDrag ReadMouseDrag(CInputManager& input, int32_t mapIndex) {
  SMouseDrag drag;
  // Widened so that the extreme 32-bit values neither overflow the
  // absolute value nor the sum.
  const int64_t x = ActionValue(input, mapIndex, "MOUSE_DRAG_X");
  const int64_t y = ActionValue(input, mapIndex, "MOUSE_DRAG_Y");
  int64_t magnitude = std::llabs(x);
  drag.sign = x < 0 ? -1 : 1;
  // The sign comes from the longer axis and the length is the mean of both: x 30 and y -50 give
  // magnitude 40 and sign -1. On a tie the sign of x stays.
  if (y != 0) {
    const int64_t m = std::llabs(y);
    if (magnitude < m) drag.sign = y < 0 ? -1 : 1;
    magnitude = (m + magnitude) / 2;
  }
  // Two values of -2147483648 average to 2147483648, one more than int32_t can hold, hence the
  // clamp.
  drag.magnitude = static_cast<int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
  return drag;
}

GVector3 NormalizedOrZero(const GVector3& v) {
  const float length2 = v.Length2();
  // Written as a negated comparison so that a NaN length also gives the zero vector.
  if (!(length2 > 0.0f)) return GVector3(0.0f, 0.0f, 0.0f);
  return v * (1.0f / std::sqrt(length2));
}

// An unlisted modifier gives the zero vector, so a drag with it adds no movement.
GVector3 ModifierAxis(const CCameraEX& camera, int32_t modifier) {
  const GMatrix& world = camera.GetWorldMatrix();
  switch (modifier) {
    case 4:
      return NormalizedOrZero(world.GetXAxis());
    case 32:
      return NormalizedOrZero(world.GetYAxis());
    case 256:
      return NormalizedOrZero(world.GetZAxis());
    default:
      return GVector3(0.0f, 0.0f, 0.0f);
  }
}

// A held move key adds one unit whatever its value, and opposite keys cancel out. The pan actions
// add their full value, so CAM_PAN_X at 5 outweighs a strafe key five to one.
GVector3 KeyTranslation(const CCameraEX& camera, CInputManager& input, int32_t mapIndex) {
  const GMatrix& world = camera.GetWorldMatrix();
  const GVector3 x = NormalizedOrZero(world.GetXAxis());
  const GVector3 y = NormalizedOrZero(world.GetYAxis());
  const GVector3 z = NormalizedOrZero(world.GetZAxis());
  GVector3 t(0.0f, 0.0f, 0.0f);
  if (ActionValue(input, mapIndex, "CAM_STRAFE_LEFT")) t -= x;
  if (ActionValue(input, mapIndex, "CAM_STRAFE_RIGHT")) t += x;
  if (ActionValue(input, mapIndex, "CAM_MOVE_FORWARD")) t += z;
  if (ActionValue(input, mapIndex, "CAM_MOVE_BACKWARD")) t -= z;
  if (ActionValue(input, mapIndex, "CAM_MOVE_UP")) t += y;
  if (ActionValue(input, mapIndex, "CAM_MOVE_DOWN")) t -= y;
  t += x * static_cast<float>(ActionValue(input, mapIndex, "CAM_PAN_X"));
  t += y * static_cast<float>(ActionValue(input, mapIndex, "CAM_PAN_Y"));
  return t;
}

// Components whose actions are 0 keep the value passed in. The later action of a pair overwrites
// the earlier one, so backward wins over forward. Forward at 1 with dt 0.02 and scale.z 5 sets z
// to 0.1; handedness affects x alone.
void ReadMoveVelocity(CInputManager& input, int32_t mapIndex, float dt, const GVector3& scale, float handedness,
                      GVector3& velocity) {
  auto value = [&](const char* name) { return static_cast<float>(ActionValue(input, mapIndex, name)); };
  if (float v = value("CAM_MOVE_FORWARD")) velocity.z = v * dt * scale.z;
  if (float v = value("CAM_MOVE_BACKWARD")) velocity.z = -v * dt * scale.z;
  if (float v = value("CAM_MOVE_UP")) velocity.y = v * dt * scale.y;
  if (float v = value("CAM_MOVE_DOWN")) velocity.y = -v * dt * scale.y;
  if (float v = value("CAM_STRAFE_LEFT")) velocity.x = -v * dt * scale.x * handedness;
  if (float v = value("CAM_STRAFE_RIGHT")) velocity.x = v * dt * scale.x * handedness;
}

void AddTurns(CInputManager& input, int32_t mapIndex, int32_t deadZone, float yawUnit, float pitchUnit, float pitchSign,
              float& yaw, float& pitch) {
  auto turn = [&](const char* name) -> float {
    const int32_t v = ActionValue(input, mapIndex, name);
    // A value at the edge of the dead zone counts in full: with a zone of 5, 4 gives 0 and 5 gives
    // 5. Widening to 64 bits keeps the absolute value of the smallest int32_t from overflowing.
    if (v == 0 || std::llabs(static_cast<int64_t>(v)) < deadZone) return 0.0f;
    return static_cast<float>(v);
  };
  yaw += turn("CAM_YAW") * yawUnit;
  yaw += turn("CAM_YAW_RIGHT") * yawUnit;
  yaw -= turn("CAM_YAW_LEFT") * yawUnit;
  pitch += turn("CAM_PITCH") * pitchUnit;
  // pitchSign affects just the up and down actions; CAM_PITCH above is added without it.
  pitch += turn("CAM_PITCH_DOWN") * pitchUnit * pitchSign;
  pitch -= turn("CAM_PITCH_UP") * pitchUnit * pitchSign;
}

}  // namespace CameraTransformInput
}  // namespace ORV
