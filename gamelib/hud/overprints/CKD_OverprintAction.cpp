#include "gamelib/hud/overprints/CKD_OverprintAction.h"

#include "gamelib/hud/pages/IKD_RacePageInput.h"

void CKD_OverprintAction::Open(IKD_RacePageInput* input, int32_t player) {
  m_fHold = 0.0f;
  m_bPressed = false;
  const bool exists = input && input->ActionExists(player, m_pszName);
  m_iStart = exists ? input->GetActionValue(player, m_pszName) : -1;
  m_uPresses = exists ? input->GetActionPresses(player, m_pszName) : 0;
}

CKD_OverprintAction::EEvent CKD_OverprintAction::Poll(IKD_RacePageInput* input, int32_t player, float dt) {
  if (!input) return kNone;
  if (m_iStart != 0) {
    // Held when the page opened (or absent): wait until it is let go. The
    // presses up to then are not the page's.
    if (input->ActionExists(player, m_pszName)) {
      m_iStart = input->GetActionValue(player, m_pszName);
      m_uPresses = input->GetActionPresses(player, m_pszName);
    }
    return kNone;
  }
  const int32_t value = input->GetActionValue(player, m_pszName);
  // A press since the last poll, though the action may read released again
  // (a tap between two of the page's frames) or pressed still. A count
  // that went down is a map loaded again: no press.
  const uint32_t presses = input->GetActionPresses(player, m_pszName);
  const bool newPress = presses > m_uPresses;
  m_uPresses = presses;
  const bool down = value > kPressedAbove;
  if (newPress && (!down || m_bPressed)) {
    // Went down (and maybe up) between two polls: a press now; a tap that
    // is already let go is released at the next poll.
    m_bPressed = true;
    m_fHold = kFirstRepeat;
    return kPress;
  }
  if (!down) {
    m_fHold = 0.0f;
    if (m_bPressed) {
      m_bPressed = false;
      return kRelease;
    }
    return kNone;
  }
  EEvent event = kNone;
  if (m_fHold <= 0.0f) {
    event = m_bPressed ? kRepeat : kPress;
    m_fHold = m_bPressed ? kNextRepeat : kFirstRepeat;
  }
  m_fHold -= dt;
  m_bPressed = true;
  return event;
}
