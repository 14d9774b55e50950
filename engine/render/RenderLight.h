// ORV::IRenderLight: what the render device and the lighting materials need
// of a scene light. The device's light list holds lights through it (one
// reference each, taken and dropped through the light's engine object), so
// the renderer includes no scene header. The scene's lights implement it.
#pragma once

#include "orv/GColor.h"
#include "orv/GMatrix.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API IRenderLight {
 public:
  // The light as a counted engine object (reference counting, class id).
  virtual const Object* GetLightObject() const = 0;
  virtual bool IsLightEnabled() const = 0;
  // World placement: row 2 the direction the light shines along, row 3 its
  // position (the cache is refreshed first).
  virtual const GMatrix& GetLightWorldMatrix() const = 0;
  // The colour the lighting reads: the diffuse colour, or the ambient colour
  // of an ambient light.
  virtual GColor GetLightColor() const = 0;
  virtual float GetLightIntensity() const = 0;

 protected:
  ~IRenderLight() = default;
};

}  // namespace ORV
