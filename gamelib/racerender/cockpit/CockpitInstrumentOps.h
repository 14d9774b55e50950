// Small operations the cockpit instruments share: showing and hiding a
// scene object by its hidden bit, and readings made whole numbers without
// overflowing on a wild float.
#pragma once

#include <cstdint>

namespace ORV {
class CObject3d;
}

namespace CockpitOps {

// Clears (visible) or sets the hidden bit; nothing for null.
void ShowElement(ORV::CObject3d* element, bool visible);
bool IsElementShown(const ORV::CObject3d* element);
// Truncation toward zero, held to the int32 range (NaN gives 0).
int32_t TruncateReading(float value);

}  // namespace CockpitOps
