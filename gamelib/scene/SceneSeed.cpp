#include "gamelib/scene/SceneSeed.h"

#include "pl/time.h"

int32_t SceneSeedFromClock() {
  const int64_t counter = pl::PerfCounter();
  const int64_t frequency = pl::PerfFrequency();
  if (frequency <= 0) return static_cast<int32_t>(counter);
  // Whole seconds and the remainder apart, so that the product never
  // overflows however long the machine has been up.
  const int64_t micro = (counter / frequency) * 1000000 + (counter % frequency) * 1000000 / frequency;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(micro)));
}
