// IKD_RacePageInput: the game actions of the "GameActionMap" of each
// player as the overprints poll them (pause, look back, change view), and
// whether that map's device is connected. Values are the action's raw
// value (above 32 is pressed) and the count of its presses. The shell
// answers it over the engine's input manager; tests script it.
#pragma once

#include <cstdint>

class IKD_RacePageInput {
 public:
  virtual ~IKD_RacePageInput() {}
  virtual bool ActionExists(int32_t player, const char* action) = 0;
  virtual int32_t GetActionValue(int32_t player, const char* action) = 0;
  // How many times the action was pressed since its map was loaded: a page
  // whose frames come less often than the input's updates sees a tap that
  // went down and up between two of its frames by this count changing.
  virtual uint32_t GetActionPresses(int32_t player, const char* action) = 0;
  // True as well when the player has no such map (nothing to judge by).
  virtual bool IsMapDeviceConnected(int32_t player) = 0;
};
