#include "libs/sound/CKD_ReverbPresets.h"

namespace {

// wet %, decay s, reflections ms, tail ms, reflections dB, tail dB, high cut dB, density %, size.
// Kept light outside tunnels: the engine's own sound must stay in front.
const pl::audio::Reverb kRooms[CKD_ReverbPresets::kCount] = {
    {},
    {12.0f, 0.35f, 2, 4, -6.0f, -12.0f, -6.0f, 60.0f, 8.0f},
    {10.0f, 0.8f, 20, 30, -18.0f, -20.0f, -12.0f, 40.0f, 100.0f},
    {18.0f, 1.6f, 30, 40, -12.0f, -10.0f, -8.0f, 70.0f, 100.0f},
    {25.0f, 1.4f, 6, 12, -4.0f, -6.0f, -4.0f, 100.0f, 40.0f},
    {35.0f, 2.4f, 8, 16, -2.0f, -3.0f, -3.0f, 100.0f, 60.0f},
    {30.0f, 2.0f, 12, 20, -6.0f, -5.0f, -5.0f, 100.0f, 60.0f},
};

}  // namespace

bool CKD_ReverbPresets::Get(int32_t preset, pl::audio::Reverb* room) {
  if (preset <= kNone || preset >= kCount) return false;
  if (room) *room = kRooms[preset];
  return true;
}
