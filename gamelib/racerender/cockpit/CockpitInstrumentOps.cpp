/*
 * Gives the cockpit instruments one way to hide scene objects and to turn float readings into
 * integers.
 */
#include "gamelib/racerender/cockpit/CockpitInstrumentOps.h"

#include "engine/scene/Object3d.h"

namespace CockpitOps {

void ShowElement(ORV::CObject3d* element, bool visible) {
  if (!element) return;
  if (visible)
    element->SetFlags(0, ~static_cast<uint32_t>(ORV::CObject3d::FLAG_HIDDEN));
  else
    element->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
}

bool IsElementShown(const ORV::CObject3d* element) {
  return element && (element->GetFlags() & ORV::CObject3d::FLAG_HIDDEN) == 0;
}

int32_t TruncateReading(float value) {
  // NaN is the one value that differs from itself.
  if (!(value == value)) return 0;
  // This is the largest float below 2^31; converting anything beyond the int32 range would be
  // undefined.
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483520.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace CockpitOps
