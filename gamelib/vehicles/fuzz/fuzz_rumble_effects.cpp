// libFuzzer target: pad rumble effect files from untrusted bytes, then
// every effect played on a pad for a few seconds. Curves of any length,
// channels beyond the motors and unreadable values never index outside
// their tables.
#include <cstddef>
#include <cstdint>

#include "gamelib/vehicles/vehicle/CRumbleManager.h"
#include "gamelib/vehicles/vehicle/IKD_PadMotors.h"

namespace {

struct FuzzMotors : IKD_PadMotors {
  void SetMotors(int, int count, const float* values, uint32_t) override {
    for (int i = 0; i < count; ++i) sink = sink + values[i];
  }
  volatile float sink = 0.0f;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CRumbleManager rumble;
  if (!rumble.LoadEffectsFromText(reinterpret_cast<const char*>(data), size)) return 0;
  FuzzMotors motors;
  for (int kind = 0; kind <= CRumbleManager::KIND_STEER; ++kind)
    rumble.PlayEffect(CRumbleManager::EffectName(kind), kind % 3, 0.5f, kind % 2 ? 1.5f : -1.0f);
  for (int step = 0; step < 240; ++step)
    for (int pad = 0; pad < 3; ++pad) rumble.UpdatePad(&motors, pad, 1.0f / 60.0f);
  return 0;
}
