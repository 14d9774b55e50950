// CFSMGroup: a state that holds a group of sub-states and answers the
// events they forward by name (kind-2 transitions climb to the nearest
// enclosing group, which looks the name up among its own transitions).
// The game-flow controller's group classes derive from it.
#pragma once

#include "libs/genericlib/CFSMState.h"

class CFSMGroup : public CFSMState {
 public:
  bool IsGroup() const override { return true; }
  const SKD_FSMTransition* FindTransition(const char* event) override;
};
