// CKD_ZFSMTransitionBehaviour: the menu player's transition behaviour for
// the game flow. A movie's transition is accepted when the flow's current
// state, its enclosing groups or the global transitions answer the event;
// it asks for the movie's exit animation when the flow will leave the
// state. Accepted events are posted to the machine with priority 1.
#pragma once

#include <cstdint>

#include "gamelib/shell/flow/IKD_ZTransitionBehaviour.h"

class CFSMMachine;

class CKD_ZFSMTransitionBehaviour : public IKD_ZTransitionBehaviour {
 public:
  explicit CKD_ZFSMTransitionBehaviour(CFSMMachine* machine) : m_poMachine(machine), m_bExitAnimation(1) {}

  int CanTransit(const char* event) override;
  // False without a machine or when the machine did not store the event
  // (one of the same or a more urgent priority is pending).
  bool DoTransition(const char* event) override;

 private:
  CFSMMachine* m_poMachine;
  uint8_t m_bExitAnimation;
};
