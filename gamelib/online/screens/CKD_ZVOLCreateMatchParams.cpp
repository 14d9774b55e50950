/*
 * Fills the match parameter page from the create record of the current mode and writes it back on
 * confirm. Record picks between the championship and quick race records, and OnTransition drives
 * reset, saving and, for a quick race, CreateMatch.
 */
#include "gamelib/online/screens/CKD_ZVOLCreateMatchParams.h"

#include "gamelib/database/online/CKD_OLMatchOptions.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"

CKD_ZVOLCreateMatchParams::CKD_ZVOLCreateMatchParams(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLMatchParamsPage(movie, manager, false) {
  m_oPageTitle.SetId("PAGE_TITLES", IsChampionship() ? 3 : 2);
  // Loaded here because a virtual call made during the base's constructor would not reach this
  // class's Record.
  LoadValues();
  RefreshRows();
}

CKD_OLMatchOptions* CKD_ZVOLCreateMatchParams::Record() const {
  return OnlineMenuDb::GetMatchOptions(IsChampionship() ? OnlineMenuDb::kChampCreate : OnlineMenuDb::kQuickCreate);
}

int CKD_ZVOLCreateMatchParams::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CKD_ZPluginView::OnTransition(transition);
  if (verdict == 0 || !transition) return 0;
  if (IsFrom(transition, "PCBTN_EXTRA2")) {
    if (CKD_OLMatchOptions* record = Record()) record->Reset();
    LoadValues();
    RefreshRows();
  } else if (IsFrom(transition, "PCBTN_CONFIRM")) {
    StoreRows();
    SaveValues();
    if (!IsChampionship()) CreateMatch();
  }
  return verdict;
}

void CKD_ZVOLCreateMatchParams::CreateMatch() {
  ONLINE::MatchData m = BuildMatchData();
  // Set after BuildMatchData, so nothing it put into these fields reaches a quick race, which is
  // one race without qualifying.
  m.m_iChampRaces = 1;
  m.m_iQualifying = 0;
  m.m_iReserved = 0;
  m.m_iTeamChamp = 0;
  if (Manager()) {
    Manager()->CreateMatch(m);
    Manager()->SetLobbyOrigin(2);
  }
  RaiseTransition("GOTO_LOBBY");
}
