/*
 * Connects one riders' model to both the paged table and the round window, so they work from the
 * same standings. Placed objects and input are offered to the round window first, and the base
 * view gets only what is left.
 */
#include "gamelib/online/screens/ZVOLChampResults.h"

ZVOLChampResults::ZVOLChampResults(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLBaseView(movie, manager),
      m_oModel(Manager()),
      m_oPages(&m_oTable, true, "TXT_page", "TXT_page_of", "BTN_up", "BTN_down") {
  OLChampRoundWindow::AddLibraries(movie);
  OLChampRoundWindow::InitTable(m_oTable, false);
  m_oTable.SetModel(&m_oModel);
  AddPlugin(&m_oPages);
  m_oRounds.SetModel(&m_oModel);
  m_oModel.SetInitialWindow(false);
  m_oRounds.Refresh();
  PcButton(kBack).SetEnabled(true);
}

bool ZVOLChampResults::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oRounds.Bind(object) || m_oRemainingTime.Bind(object)) return true;
  return CKD_ZVOLBaseView::RegisterObj(object);
}

bool ZVOLChampResults::OnInput(const SInputMessage* message) {
  if (m_oRounds.OnInput(message)) return false;
  return CKD_ZVOLBaseView::OnInput(message);
}

int ZVOLChampResults::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CKD_ZPluginView::OnTransition(transition);
  // A null transition returns 0 whatever the verdict was, and the round window hears only of
  // transitions with a nonzero one.
  if (verdict == 0 || !transition) return 0;
  m_oRounds.OnTransition(transition);
  return verdict;
}
