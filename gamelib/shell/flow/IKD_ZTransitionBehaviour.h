// The transition behaviour the menu player's transition manager asks when
// a menu movie wants a transition (a button, a page label). CanTransit
// answers, without taking the event:
//   0  refused: nothing in the game flow answers the event;
//   1  accepted: the movie's state is not left (or no exit animation is
//      wanted), so the movie plays no exit animation;
//   2  accepted with the movie's exit animation: the flow leaves the state
//      the movie belongs to.
// DoTransition posts the event once the movie has played the transition
// and answers whether the flow took it. The menu player reaches them
// through its default behaviour's Judge and Raise.
#pragma once

#include "libs/plyxplayer/ZTransitionBehaviour.h"

class IKD_ZTransitionBehaviour : public CKD_ZDefaultTransitionBehaviour {
 public:
  enum EAnswer : int { eRefused = 0, eAccepted = 1, eAcceptedWithExit = 2 };

  virtual ~IKD_ZTransitionBehaviour() = default;
  virtual int CanTransit(const char* event) = 0;
  virtual bool DoTransition(const char* event) = 0;

  int Judge(const char* event) final { return CanTransit(event); }
  bool Raise(const char* event) final { return DoTransition(event); }
};
