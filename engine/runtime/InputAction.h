// One action of an action map: a named thing the game asks for (steer,
// brake, pause), bound to one or more button combinations. Every button of
// a combination must be active together; the action's value after each
// update is the value the evaluation found (0 = not active); the count of
// its presses goes up by one in each update that finds it newly active.
#pragma once

#include <cstdint>

#include "engine/runtime/InputData.h"
#include "orv/GrowableArray.h"
#include "orv/TString.h"

namespace ORV {

// A parameter the map file gives an action, kept for the game: "vAxis"
// (three floats), "fTh" and "fThRelease" (one float), "iNoSense" (an int).
struct SInputButtonParameter {
  TString<char> name;
  union {
    float f[3];
    int32_t i;
  } value;
};

using SInputButtonParameters = CGrowableArray<SInputButtonParameter>;

// One combination: entries of the button table. An entry is never null: a
// name the table does not know is held as the NULL entry, which never reads
// active, so the combination it is part of never completes.
using SInputButton = CGrowableArray<const SInputDataFormat*>;

// The public view: the action's value is its first word. presses counts
// the updates in which the action became active (its value went from 0 to
// non-zero) since the map was loaded: a reader that polls less often than
// the updates run compares it with the count it saw last and misses no
// press, however short.
struct SInputAction {
  int32_t value = 0;
  uint32_t presses = 0;
};

struct SInternalInputAction : SInputAction {
  TString<char> name;
  uint64_t hash = 0;
  CGrowableArray<SInputButton> combinations;
  SInputButtonParameters parameters;  // "vAxis", "fTh", "fThRelease", "iNoSense", those present
};

}  // namespace ORV
