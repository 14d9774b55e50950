// INetStateExchangeObserver: watches the vehicle-state exchange of one
// online race manager: one call for every state it sends, and one for
// every state it receives with what became of it (taken into the ring, or
// the rule that set it aside). Tools and tests install one to compare what
// a peer sent with what the other peers' rings took; the game installs
// none. Calls come on the game thread, inside the manager's send and
// receive; an observer must not call back into the manager.
#pragma once

#include <cstdint>

class INetStateExchangeObserver {
 public:
  enum EVerdict : int32_t {
    TAKEN = 0,          // into the ring, to be applied at its step
    NOT_NEWER = 1,      // not newer than the bike's last received state
    PENDING = 2,        // a state of the bike received earlier is not yet applied
    BLOCKED = 3,        // host: the client's last state still lies ahead of the host
    FAR_AHEAD = 4,      // host: more steps ahead of the host than a client may be
    NOT_SIMULATED = 5,  // this peer holds no record of the bike at that step
    IN_BOX = 6,         // the bike is hidden in its box
    NO_REFERENCE = 7,   // delta-coded against a record this peer no longer holds
    VERDICT_COUNT = 8,
  };
  // A short lower-case name of a verdict ("taken", "pending", ...).
  static const char* VerdictName(int32_t verdict);

  virtual ~INetStateExchangeObserver() = default;
  // A state of vehicle at frame went to player toPlayer.
  virtual void OnStateSent(uint64_t toPlayer, int32_t vehicle, uint32_t frame) = 0;
  // A state of vehicle at frame arrived whole; verdict says what became of it.
  virtual void OnStateReceived(int32_t vehicle, uint32_t frame, EVerdict verdict) = 0;
};
