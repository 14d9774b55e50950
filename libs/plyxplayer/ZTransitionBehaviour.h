// CKD_ZDefaultTransitionBehaviour: what judges the events that no view
// claims and receives the player's mode events. Judge answers 0 when there
// is no transition of that name, 1 when it is accepted, 2 when it is
// accepted with the exit animation; Raise hands the event on. The default
// knows no transitions and does nothing; the game flow derives its own.
#pragma once

class CKD_ZDefaultTransitionBehaviour {
 public:
  virtual ~CKD_ZDefaultTransitionBehaviour() {}
  virtual int Judge(const char* /*eventName*/) { return 0; }
  virtual bool Raise(const char* /*eventName*/) { return true; }
};
