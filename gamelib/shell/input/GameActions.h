// The game's race input actions: 21 names, in the order the race input and
// the controller menus index them, and their 64-bit hashes, by which the
// engine's action maps find them.
#pragma once

#include <cstdint>

namespace Shell {

constexpr int kGameActionCount = 21;

// Null outside 0..20.
const char* GetGameActionName(int index);
// 0 outside 0..20.
uint64_t GetGameActionHash(int index);

}  // namespace Shell
