// The seed of the scene's random draws (placement, animation picks): the
// performance counter in microseconds, truncated to 32 bits.
#pragma once

#include <cstdint>

int32_t SceneSeedFromClock();
