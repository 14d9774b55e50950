// CKD_OverprintAction: one game action an overprint polls each frame (the
// pause, look-back and change-view buttons). A press is reported at once,
// then as repeats every 0.05 s after the first 0.15 s while held; a
// release is reported once. A press that came and went between two polls
// (the page's frames come less often than the input's updates) is
// reported as a press, and its release at the next poll. An action held
// when the page opened is ignored until it has been let go, so a button
// pressed to get into the race does not act on it.
#pragma once

#include <cstdint>

class IKD_RacePageInput;

class CKD_OverprintAction {
 public:
  static constexpr int32_t kPressedAbove = 32;
  static constexpr float kFirstRepeat = 0.15f;
  static constexpr float kNextRepeat = 0.05f;

  enum EEvent { kNone, kPress, kRepeat, kRelease };

  explicit CKD_OverprintAction(const char* name) : m_pszName(name) {}
  // Takes the start value (-1 when the action does not exist).
  void Open(IKD_RacePageInput* input, int32_t player);
  // One poll; the event it gives this frame.
  EEvent Poll(IKD_RacePageInput* input, int32_t player, float dt);
  bool IsPressed() const { return m_bPressed; }
  const char* GetName() const { return m_pszName; }

 private:
  const char* m_pszName;
  float m_fHold = 0.0f;
  int32_t m_iStart = -1;
  uint32_t m_uPresses = 0;  // the action's press count at the last poll
  bool m_bPressed = false;
};
