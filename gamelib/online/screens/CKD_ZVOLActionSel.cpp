/*
 * Runs the page where the player picks a quick, custom or new match. Button transitions arrive in
 * OnTransition: a quick match starts right here behind the wait overlay, while the other two are
 * passed on as transitions for the game flow. OnEvent then handles both ends of the wait: the
 * overlay's back and cancel choices abort the quick match, and the manager's events close the
 * overlay and name the next page or clean up after an error.
 */
#include "gamelib/online/screens/CKD_ZVOLActionSel.h"

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "gamelib/online/screens/CKD_ZVOLWaitDialog.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {
struct SActionButton {
  const char* name;
  const char* key;  // null: a spare button that shows nothing
};
// The same constants index this table and m_aoButtons, so the rows must keep the order of
// kQuickMatch, kCustomMatch and kCreateMatch.
const SActionButton kActionButtons[CKD_ZVOLActionSel::kButtons] = {
    {"BTN_opt02", "OL_QUICK_MATCH"}, {"BTN_opt01", "OL_CUSTOM_MATCH"}, {"BTN_opt00", "OL_CREATE_MATCH"},
    {"BTN_opt03", nullptr},          {"BTN_opt04", nullptr},          {"BTN_opt05", nullptr},
};

// Picks the variant of the title: 0 outside the championship, 1 for a single championship, 2 for a
// team one.
uint16_t ActionTitleColumn() {
  if (OnlineMenuDb::GetGameMode() != DB::ONLINE_CHAMPIONSHIP) return 0;
  return OnlineMenuDb::IsTeamChampionship() ? 2 : 1;
}
}  // namespace

CKD_ZVOLActionSel::CKD_ZVOLActionSel(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLBaseView(movie, manager),
      m_oFrameMovie("MOV_sf_btn5"),
      m_oTitle("TXT_title", "OL_LEADERBOARD_SEL", ActionTitleColumn()),
      m_oRemainingTime("MOV_rem_time") {
  for (int i = 0; i < kButtons; ++i) {
    m_aoButtons[i].SetName(kActionButtons[i].name);
    m_aoButtons[i].SetTextName("TXT_menu");
    if (kActionButtons[i].key)
      m_aoButtons[i].SetTextKey(kActionButtons[i].key, 0);
    else
      m_aoButtons[i].ResetStates();
    AddPlugin(&m_aoButtons[i]);
  }
  m_oFrameMovie.SetActive(false);
  m_oRemainingTime.SetActive(false);
  // The game flow goes back to the game-mode menu on "PCBTN_BACK": the
  // button (and the back key, which presses it) must answer.
  PcButton(kBack).SetEnabled(true);
  // Sets the match type that StartQuickMatch later reads back through GetMatchType.
  OnlineMenuDb::SetMatchType(1);
}

bool CKD_ZVOLActionSel::InitWindow(int initParameter) {
  const bool result = CKD_ZVOLBaseView::InitWindow(initParameter);
  // The overlay is shared by the online screens, so this page switches on the choices it handles
  // and CloseWindow clears them again. Helper and view may each be missing.
  if (CKD_OLBaseViewHelper* helper = Helper())
    if (CKD_ZVOLWaitDialog* wait = helper->GetWaitView()) {
      wait->EnableChoice(CKD_ZVOLWaitDialog::kChoiceBack);
      wait->EnableChoice(CKD_ZVOLWaitDialog::kChoiceCancel);
    }
  return result;
}

void CKD_ZVOLActionSel::CloseWindow() {
  CKD_ZVOLBaseView::CloseWindow();
  if (CKD_OLBaseViewHelper* helper = Helper())
    if (CKD_ZVOLWaitDialog* wait = helper->GetWaitView()) wait->ClearChoices();
}

bool CKD_ZVOLActionSel::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVOLBaseView::RegisterObj(object)) return true;
  return m_oTitle.Bind(object) || m_oRemainingTime.Bind(object) || m_oFrameMovie.Bind(object);
}

int CKD_ZVOLActionSel::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CKD_ZPluginView::OnTransition(transition);
  // A verdict of 0 from the base class ends the handling, so no button acts on that transition.
  if (verdict == 0 || !transition) return 0;
  if (ZEqualNoCase(transition->name, "DATASAVED")) {
    // The navigation is unlocked once the data is saved; the early return keeps this transition
    // away from the button tests.
    if (CKD_ZNavigationMng* navigation = GetNavigationMng()) navigation->SetLocked(false);
    return verdict;
  }
  // Compares with the button's placed object where there is one and falls back to the button's
  // name otherwise.
  auto fromButton = [&](int which) {
    CKD_ZPlacedObj* current = m_aoButtons[which].GetPlacedObj();
    return current ? transition->IsForObject(current) : IsFrom(transition, kActionButtons[which].name);
  };
  if (fromButton(kQuickMatch))
    StartQuickMatch();
  else if (fromButton(kCustomMatch))
    RaiseTransition("BTN_personal");
  else if (fromButton(kCreateMatch))
    RaiseTransition("BTN_creats");
  return verdict;
}

void CKD_ZVOLActionSel::OnSelectionChanged(CKD_ZNavigationObj*) {
  if (!m_bFirstSelection) return;
  // Cleared before SetFocus, so that a selection change caused by the focus move returns at once.
  // Later changes leave the player's choice alone.
  m_bFirstSelection = false;
  if (CKD_ZNavigationObj* quick = m_aoButtons[kQuickMatch].Current().GetNavigationObj())
    if (CKD_ZNavigationMng* navigation = GetNavigationMng()) navigation->SetFocus(quick);
}

bool CKD_ZVOLActionSel::HandleWaitState() {
  // Leaving a session is not a wait the player can act on here.
  if (Manager() && Manager()->GetWaitState() == ONLINE::WAIT_LEAVING) return false;
  return CKD_ZVOLBaseView::HandleWaitState();
}

void CKD_ZVOLActionSel::StartQuickMatch() {
  if (Manager()) Manager()->QuickMatch(OnlineMenuDb::GetMatchType(), OnlineMenuDb::GetGameMode());
  StartWait();
}

void CKD_ZVOLActionSel::AbortQuickMatch() {
  if (Manager()) Manager()->AbortQuickJoin();
}

void CKD_ZVOLActionSel::OnEvent(IObject* source, int32_t type, int32_t detail) {
  CKD_OLBaseViewHelper* helper = Helper();
  // Events from the overlay end in this branch, so their type and detail are never taken for
  // manager codes.
  if (helper && source == static_cast<IObject*>(helper->GetWaitView())) {
    if (type == 0 && (detail == CKD_ZVOLWaitDialog::kChoiceBack || detail == CKD_ZVOLWaitDialog::kChoiceCancel))
      AbortQuickMatch();
    return;
  }
  ONLINE::OnlineManagerBase* manager = Manager();
  if (!manager || source != manager) return;
  // A join error is only logged, and it is tested before HasError so that it neither aborts the
  // quick match nor leaves the session.
  if (type == ONLINE::OLERR_JOIN) {
    ONLINE::OnlineLog("eERROR_ROOM_JOINING\n");
    return;
  }
  if (manager->HasError()) {
    AbortQuickMatch();
    NET::INetMatchMaker* mm = manager->GetMatchMaker();
    const int32_t state = mm ? mm->GetState() : NET::MM_STATE_IDLE;
    // The session is left only from a state in which there is something to leave: an idle, already
    // leaving or failed matchmaker is not asked.
    if (mm && state != NET::MM_STATE_IDLE && state != NET::MM_STATE_LEAVING && state != NET::MM_STATE_ERROR) mm->LeaveSession();
    if (ONLINE::CKD_OnlineSearchManager* search = manager->GetSearchManager()) search->ClearResults();
    return;
  }
  // Type 3 carries the outcome of the search in detail: 0 leads to the lobby, 1 reports that
  // nothing was found, 2 just closes the overlay. Other values leave the wait running.
  if (type != 3) return;
  switch (detail) {
    case 0:
      EndWait();
      // Set before the transition is raised, so the origin is in place when the lobby page opens.
      manager->SetLobbyOrigin(3);
      RaiseTransition("GOTO_LOBBY");
      break;
    case 1:
      EndWait();
      // Old results are dropped before the flow moves on, so the next page does not start with
      // them.
      if (ONLINE::CKD_OnlineSearchManager* search = manager->GetSearchManager()) search->ClearResults();
      RaiseTransition("NOTHING_FOUND");
      break;
    case 2:
      EndWait();
      break;
    default:
      break;
  }
}
