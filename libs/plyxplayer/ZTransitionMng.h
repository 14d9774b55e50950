// CKD_ZTransitionMng: a movie's queue of at most 20 pending events toward
// the game flow. Each event is judged when it is queued: the movie's view
// first, then the transition behaviour for events the view leaves alone; a
// refused event is dropped at once. Once the movie's sounds are done and
// its view is ready, the event with the highest code runs: it is raised on
// the behaviour at once, or the movie first plays its exit animation and
// the event is raised when the movie reaches its end (at each end until
// the flow takes it); a movie held by a stop with no exit animation to
// play raises it at once, or as soon as it comes to rest on a stop. The
// other pending events are dropped.
#pragma once

#include "libs/plyxplayer/ZTransition.h"

class CKD_ZDefaultTransitionBehaviour;
class CKD_ZFlashFile;

class CKD_ZTransitionMng {
 public:
  static constexpr int kMaxPending = 20;  // KD_MAX_TRANSITION_PENDING

  CKD_ZTransitionMng(CKD_ZFlashFile* movie, CKD_ZDefaultTransitionBehaviour* behaviour);

  // True when the event is pending (queued now or already); false when it
  // was refused, does not fit, or the queue is full.
  bool AddTransition(const char* name, int code, CKD_ZPlacedObj* target);
  void Frame(float dt);
  // The movie reached its end: a transition accepted with its exit
  // animation finishes now. True when there was one.
  bool OnMovieEnd();
  // Every record emptied, no transition accepted (recycled movies).
  void Reset();

  int GetPendingCount() const { return m_iPending; }
  int GetAcceptedIndex() const { return m_iAccepted; }
  const SKD_ZTransition& GetRecord(int i) const { return m_aRecords[i]; }
  void SetExitAnimations(bool enabled) { m_bExitAnimations = enabled; }
  void SetBehaviour(CKD_ZDefaultTransitionBehaviour* behaviour) { m_poBehaviour = behaviour; }

 private:
  // False when the movie has no exit animation for the record.
  bool PlayExitAnimation(const SKD_ZTransition& record);

  SKD_ZTransition m_aRecords[kMaxPending];
  int m_iPending = 0;
  CKD_ZFlashFile* m_poMovie;
  int m_iAccepted = -1;
  bool m_bAcceptedRaised = false;  // the flow took the accepted event
  bool m_bExitPlaying = false;     // the accepted event's exit animation runs
  CKD_ZDefaultTransitionBehaviour* m_poBehaviour;
  bool m_bExitAnimations = true;
};
