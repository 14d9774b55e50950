// One loaded action map: its actions, its id (given at load, never reused),
// the pad it reads (its physical device, -1 for none) and the player slot it
// serves now and served at load. It also caches the answer of the input
// manager's "is this map's device connected" with the pad connection
// snapshot it was computed for.
#pragma once

#include <cstdint>

#include "engine/runtime/InputAction.h"
#include "orv/Object.h"

namespace ORV {

struct SInternalInputActionMap : Object {
  TString<char> name;
  CGrowableArray<SInternalInputAction> actions;
  int32_t id = -1;
  int8_t physicalDevice = -1;
  int8_t slot = 0;
  int8_t initialSlot = 0;
  bool cachedConnected = false;
  uint32_t cachedSnapshot = 0;  // 0: nothing cached (a snapshot is never 0)
};

}  // namespace ORV
