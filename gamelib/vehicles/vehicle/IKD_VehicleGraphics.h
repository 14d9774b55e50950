// IKD_VehicleGraphics: what a race vehicle asks of its bike's graphics.
// The physics builds its collision hull from the bike model's hidden
// collision shape: twelve corners, else eight, else the model's local
// bounds. Race rendering's graphics component answers; each reader answers
// false and leaves its output untouched when the shape does not fit it.
#pragma once

#include "orv/GVector.h"

class IKD_VehicleGraphics {
 public:
  virtual ~IKD_VehicleGraphics() = default;
  virtual bool GetBoundingBox12(ORV::GVector3 out[12]) const = 0;
  virtual bool GetBoundingBox(ORV::GVector3 out[8]) const = 0;
  // The collision shape's local box, else the chassis's; false (both zero)
  // with neither.
  virtual bool GetLocalBounds(ORV::GVector3& min, ORV::GVector3& max) const = 0;
};
