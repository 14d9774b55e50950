// The input a camera can be bound to: the value of a named action (the
// engine's 64-bit name hash) of one action map, a signed integer where 128
// is full scale. The race adapts its input manager's action map to this.
#pragma once

#include <cstdint>

namespace cameralib {

class IKD_CameraInput {
 public:
  virtual ~IKD_CameraInput() = default;
  // 0 for an action the map does not have.
  virtual int32_t GetActionValue(uint64_t actionHash) const = 0;
};

}  // namespace cameralib
