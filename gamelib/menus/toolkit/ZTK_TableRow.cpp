/*
 * Turns a row's state number into the visible and active flags of its object sets, switching both
 * flags together; the highlighted set is touched only when the row has one.
 */
#include "gamelib/menus/toolkit/ZTK_TableRow.h"

void ZTK_TableRow::SetState(int32_t state) {
  m_iState = state;
  const auto show = [](ZTK_TableObjectSet& set, bool shown) {
    set.SetVisible(shown);
    set.SetActive(shown);
  };
  switch (state) {
    case kShowNormal:
      show(m_oNormal, true);
      if (m_bHasHighlight) show(m_oHighlighted, false);
      break;
    case kNoRow:
      show(m_oNormal, false);
      if (m_bHasHighlight) show(m_oHighlighted, false);
      break;
    case kShowHighlight:
      show(m_oNormal, false);
      if (m_bHasHighlight) show(m_oHighlighted, true);
      break;
    default:
      break;
  }
}
