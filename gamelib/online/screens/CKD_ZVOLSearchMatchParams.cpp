/*
 * Collects the player's search filters and turns them into a search for the current mode. Record
 * picks the championship or quick race search record, which the shared page code works on.
 * OnTransition then drives the page: back clears the record, extra 2 clears it and reloads the
 * rows, and confirm stores, saves and searches in that order.
 */
#include "gamelib/online/screens/CKD_ZVOLSearchMatchParams.h"

#include "gamelib/database/online/CKD_OLMatchOptions.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"

CKD_ZVOLSearchMatchParams::CKD_ZVOLSearchMatchParams(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLMatchParamsPage(movie, manager, true) {
  m_oPageTitle.SetId("PAGE_TITLES", IsChampionship() ? 1 : 0);
  PcButton(kConfirm).SetTextKey("OL_FIND_LOBBIES", 0);
  LoadValues();
  RefreshRows();
}

CKD_OLMatchOptions* CKD_ZVOLSearchMatchParams::Record() const {
  return OnlineMenuDb::GetMatchOptions(IsChampionship() ? OnlineMenuDb::kChampSearch : OnlineMenuDb::kQuickSearch);
}

void CKD_ZVOLSearchMatchParams::ClearValues() {
  if (CKD_OLMatchOptions* record = Record())
    for (int32_t& v : record->m_aiCurrent) v = -1;
}

int CKD_ZVOLSearchMatchParams::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CKD_ZPluginView::OnTransition(transition);
  if (verdict == 0 || !transition) return 0;
  if (IsFrom(transition, "PCBTN_BACK")) {
    ClearValues();
  } else if (IsFrom(transition, "PCBTN_EXTRA2")) {
    // The record is cleared before it is loaded again, otherwise the rows would come back with the
    // old choices.
    ClearValues();
    LoadValues();
    RefreshRows();
  } else if (IsFrom(transition, "PCBTN_CONFIRM")) {
    StoreRows();
    SaveValues();
    StartSearch();
  }
  return verdict;
}

void CKD_ZVOLSearchMatchParams::StartSearch() {
  ONLINE::MatchData m = BuildMatchData();
  if (IsChampionship()) m.m_iTeamChamp = OnlineMenuDb::IsTeamChampionship() ? 1 : 0;
  // Without a manager or a search manager no search starts, but the page change below is raised
  // all the same.
  if (ONLINE::CKD_OnlineSearchManager* search = Manager() ? Manager()->GetSearchManager() : nullptr)
    search->Search(m, kMaxResults);
  RaiseTransition("GOTO_MATCH_LIST");
}
