// CKD_HudShowCycle: how the information boxes come and go. A show request
// plays the box's clip (it slides in and stops at its shown frame), holds
// it for five seconds and plays it on (it slides out and stops at its
// end). States: 0 hidden, 1 sliding in, 2 shown, 3 sliding out. A request
// while shown restarts the five seconds; while sliding it does nothing.
#pragma once

#include <cstdint>

class CKD_ZPlacedObj;

class CKD_HudShowCycle {
 public:
  static constexpr float kShownTime = 5.0f;

  void Request(CKD_ZPlacedObj* clip);
  // One frame (not while the race is paused); hideNow ends the shown time.
  void Step(CKD_ZPlacedObj* clip, float dt, bool hideNow = false);
  int32_t GetState() const { return m_iState; }
  float GetTimer() const { return m_fTimer; }

 private:
  int32_t m_iState = 0;
  bool m_bJustStarted = false;
  float m_fTimer = 0.0f;
};
