// LeaveBoxDispatcher: turns the race's request to leave the pit box (its
// notification 221) into the game-flow event "END_RACE". While the flow has
// disabled it the request is held, and the first race update after Enable
// dispatches it. The race makes the singleton, listens it in and destroys it.
#pragma once

#include <cstdint>

#include "libs/genericlib/IObject.h"

class LeaveBoxDispatcher : public IObject {
 public:
  static constexpr int32_t kLeaveBoxNotification = 221;

  // Made from the engine allocator on first use; null when that fails (the
  // next call tries again).
  static LeaveBoxDispatcher* GetInstance();
  static void DestroyInstance();
  // The singleton when it exists, without making it.
  static LeaveBoxDispatcher* Peek();

  void Enable() { m_bEnabled = 1; }
  void Disable() { m_bEnabled = 0; }
  // Posts "END_RACE" to the game flow and clears the pending request.
  void DispatchEndRace();
  // The race's frame: a held request goes out once the dispatcher is enabled.
  void DispatchPending();
  void OnEvent(IObject* sender, int32_t a, int32_t b) override;

  bool IsEnabled() const { return m_bEnabled != 0; }
  bool IsPending() const { return m_bPending != 0; }

 private:
  uint8_t m_bEnabled = 1;
  uint8_t m_bPending = 0;
};
