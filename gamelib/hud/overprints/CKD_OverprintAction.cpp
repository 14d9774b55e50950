#include "gamelib/hud/overprints/CKD_OverprintAction.h"

#include "gamelib/hud/pages/IKD_RacePageInput.h"

void CKD_OverprintAction::Open(IKD_RacePageInput* input, int32_t player) {
  m_fHold = 0.0f;
  m_bPressed = false;
  m_iStart = input && input->ActionExists(player, m_pszName) ? input->GetActionValue(player, m_pszName) : -1;
}

CKD_OverprintAction::EEvent CKD_OverprintAction::Poll(IKD_RacePageInput* input, int32_t player, float dt) {
  if (!input) return kNone;
  if (m_iStart != 0) {
    // Held when the page opened (or absent): wait until it is let go.
    if (input->ActionExists(player, m_pszName)) m_iStart = input->GetActionValue(player, m_pszName);
    return kNone;
  }
  const int32_t value = input->GetActionValue(player, m_pszName);
  EEvent event = kNone;
  if (value <= kPressedAbove) {
    m_fHold = 0.0f;
    if (m_bPressed) {
      m_bPressed = false;
      event = kRelease;
    }
    return event;
  }
  if (m_fHold <= 0.0f) {
    event = m_bPressed ? kRepeat : kPress;
    m_fHold = m_bPressed ? kNextRepeat : kFirstRepeat;
  }
  m_fHold -= dt;
  m_bPressed = true;
  return event;
}
