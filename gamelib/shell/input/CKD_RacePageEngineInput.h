// CKD_RacePageEngineInput: the race pages' game actions read from the
// engine's input manager: each player's "GameActionMap", actions found by
// the hash of their name. A player without that map has nothing pressed
// and counts as connected, so a missing map never opens the pause menu.
#pragma once

#include "gamelib/hud/pages/IKD_RacePageInput.h"

namespace ORV {
class CInputManager;
}

class CKD_RacePageEngineInput : public IKD_RacePageInput {
 public:
  explicit CKD_RacePageEngineInput(ORV::CInputManager* input) : m_poInput(input) {}

  bool ActionExists(int32_t player, const char* action) override;
  int32_t GetActionValue(int32_t player, const char* action) override;
  uint32_t GetActionPresses(int32_t player, const char* action) override;
  bool IsMapDeviceConnected(int32_t player) override;

 private:
  int MapOf(int32_t player) const;

  ORV::CInputManager* m_poInput;
};
