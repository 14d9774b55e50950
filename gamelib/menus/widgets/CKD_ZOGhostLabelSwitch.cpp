/*
 * Limits a label switch to one or two values, depending on whether a saved ghost is offered, and
 * keeps the ghost clip in step with the value. Offer must come before SetGhostKind(kKindSaved),
 * which otherwise falls back to no ghost.
 */
#include "gamelib/menus/widgets/CKD_ZOGhostLabelSwitch.h"

CKD_ZOGhostLabelSwitch::CKD_ZOGhostLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText)
    : CVOS_ZOLabelSwitch(rightArrow, leftArrow, valueText) {
  Offer(false);
}

bool CKD_ZOGhostLabelSwitch::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_oGhost.Bind(object)) {
    // The clip may arrive after the value was chosen, so it takes the current one.
    m_oGhost.SetActive(GetValue() != 0);
    return true;
  }
  return CVOS_ZOLabelSwitch::ViewRegisterObj(object);
}

void CKD_ZOGhostLabelSwitch::Offer(bool savedGhost) {
  m_bSaved = savedGhost;
  const int32_t maximum = savedGhost ? 1 : 0;
  // Holding 1 when the offer is withdrawn gives maximum 0 and so value 0.
  const int32_t value = GetValue() > maximum ? maximum : (GetValue() < 0 ? 0 : GetValue());
  SetKeyRange("GHOST_SWITCH", maximum + 1, value, false, 0, maximum, 1);
}

void CKD_ZOGhostLabelSwitch::UpdateText() {
  CVOS_ZOLabelSwitch::UpdateText();
  m_oGhost.SetActive(GetValue() != 0);
}

// Switch values and kinds differ: value 1 is kind 2.
int32_t CKD_ZOGhostLabelSwitch::GetGhostKind() const { return m_bSaved && GetValue() == 1 ? kKindSaved : kKindNone; }

void CKD_ZOGhostLabelSwitch::SetGhostKind(int32_t kind) {
  const int32_t maximum = m_bSaved ? 1 : 0;
  SetKeyRange("GHOST_SWITCH", maximum + 1, kind == kKindSaved && m_bSaved ? 1 : 0, false, 0, maximum, 1);
}
