/*
 * Offers the leaderboard choices as a menu driven by one table, which pairs each button with the
 * transition it raises. The constructor uses the table to name and label the buttons, and
 * OnTransition searches the same table to translate a press. A new leaderboard therefore needs a
 * table entry and a matching text, not new branches.
 */
#include "gamelib/online/screens/CKD_ZVOLStatisticsSelectionView.h"

#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {
// The three leaderboards and what each raises; the other rows stay hidden.
struct SBoardButton {
  const char* name;
  // Null marks a row without a leaderboard: it gets no text, and OnTransition passes over it.
  const char* raised;
};
// The order matters: an entry's position is both its button index and its text number in
// OL_LEADERBOARD_SEL.
const SBoardButton kBoardButtons[CKD_ZVOLStatisticsSelectionView::kButtons] = {
    {"BTN_opt00", "BTN_quick"}, {"BTN_opt01", "BTN_champ"}, {"BTN_opt02", "BTN_teamch"},
    {"BTN_opt03", nullptr},     {"BTN_opt04", nullptr},     {"BTN_opt05", nullptr},
};
}  // namespace

CKD_ZVOLStatisticsSelectionView::CKD_ZVOLStatisticsSelectionView(CKD_ZFlashFile* movie,
                                                                 ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLBaseView(movie, manager) {
  for (int i = 0; i < kButtons; ++i) {
    m_aoButtons[i].SetName(kBoardButtons[i].name);
    if (kBoardButtons[i].raised) {
      m_aoButtons[i].SetTextName("TXT_menu");
      m_aoButtons[i].SetTextKey("OL_LEADERBOARD_SEL", static_cast<uint16_t>(i));
    } else {
      m_aoButtons[i].ResetStates();
    }
    AddPlugin(&m_aoButtons[i]);
  }
  m_oFrameMovie.SetActive(false);
  m_oRemainingTime.SetActive(false);
  PcButton(kBack).SetEnabled(true);
}

bool CKD_ZVOLStatisticsSelectionView::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVOLBaseView::RegisterObj(object)) return true;
  return m_oTitle.Bind(object) || m_oFrameMovie.Bind(object) || m_oRemainingTime.Bind(object);
}

int CKD_ZVOLStatisticsSelectionView::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CKD_ZPluginView::OnTransition(transition);
  if (verdict == 0 || !transition) return verdict;
  // A press is recognised by the object it came from or by the transition's own name, ignoring
  // case. The first match ends the search, so one press raises one transition.
  for (const SBoardButton& b : kBoardButtons)
    if (b.raised && (IsFrom(transition, b.name) || ZEqualNoCase(transition->name, b.name))) {
      RaiseTransition(b.raised);
      break;
    }
  return verdict;
}
