/*
 * Serves the race actions by index from two parallel tables, the names and the hashes computed
 * from them, so both keep one order.
 */
#include "gamelib/shell/input/GameActions.h"

#include <array>

#include "orv/Hash.h"

namespace Shell {

namespace {

// The position is the action's index: 0 is ACCELERATE, 20 is ALT_DRIVER_DOWN. Moving a name
// changes what callers get for an index.
const char* const kNames[kGameActionCount] = {
    "ACCELERATE",   "FRONTBRAKE", "REVERSE",        "LEFT",     "RIGHT",       "SHIFTUP",       "SHIFTDOWN",
    "REARBRAKE",    "DRIVER_UP",  "DRIVER_DOWN",    "GESTURE",  "CAMERA_LEFT", "CAMERA_RIGHT",  "CAMERA_BACK",
    "CAMERA_CYCLE", "GOTO_PAUSE", "SHOW_RACE_INFO", "ALT_LEFT", "ALT_RIGHT",   "ALT_DRIVER_UP", "ALT_DRIVER_DOWN"};

// Built once, at the module's load.
const std::array<uint64_t, kGameActionCount> g_aHashes = [] {
  std::array<uint64_t, kGameActionCount> hashes{};
  for (int i = 0; i < kGameActionCount; ++i) hashes[i] = ORV::Hash64(kNames[i]);
  return hashes;
}();

}  // namespace

const char* GetGameActionName(int index) { return index >= 0 && index < kGameActionCount ? kNames[index] : nullptr; }

uint64_t GetGameActionHash(int index) { return index >= 0 && index < kGameActionCount ? g_aHashes[index] : 0; }

}  // namespace Shell
