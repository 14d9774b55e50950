/*
 * Runs the results screen after an online race, from provisional standings to the final ones and
 * out. InitWindow() registers with the race manager and the session; their events reach OnEvent(),
 * which refreshes the table or calls MakeFinal(). From then on the confirm button proceeds instead
 * of asking to leave, and a timer leaves by itself. Leave() is the common exit and acts once.
 * CloseWindow() and the destructor both undo the registrations, so either may come first.
 */
#include "gamelib/online/screens/ZVOLBaseEndSessionResults.h"

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/menus/toolkit/ZTK_TableRow.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {
// One pointer shared by all these screens and not owned here. It can change while a screen is
// open, which is why each screen also remembers the manager it registered with.
CNetOnlineRaceMng* g_poOnlineRaceMng = nullptr;
}  // namespace

void ZVOLBaseEndSessionResults::SetRaceManager(CNetOnlineRaceMng* manager) { g_poOnlineRaceMng = manager; }
CNetOnlineRaceMng* ZVOLBaseEndSessionResults::GetRaceManager() { return g_poOnlineRaceMng; }

ZVOLBaseEndSessionResults::ZVOLBaseEndSessionResults(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager,
                                                     int rows)
    : CRXAfterRaceCamera(movie),
      m_poManager(manager ? manager : ONLINE::CKD_OnlineManager::GetInstance()),
      m_oTable(rows, 4, 1, 2, true, true, "BTN_your", "BTN_row", "MOV_table"),
      m_oPages(&m_oTable, true, "TXT_page", "TXT_page_of", "BTN_up", "BTN_down") {
  // The third column gets the unused name so that the lap text keeps index 3 in the table's four
  // text columns.
  static const char* const kTexts[4] = {"TXT_pos", "TXT_rider", CKD_ZPlugin::kUnusedName, "TXT_lap"};
  for (int c = 0; c < 4; ++c) m_oTable.SetTextName(c, kTexts[c]);
  m_oTable.SetImageName(0, "IMG_team");
  AddPlugin(&m_oPages);
  AddPlugin(&m_oLeaveTimer);
  m_oConfirm.Show();
  m_oConfirm.SetEnabled(true);
  m_oExtra.Hide();
  m_oExtra.SetEnabled(false);
  m_oLeaveTimer.AddListener(this);
}

ZVOLBaseEndSessionResults::~ZVOLBaseEndSessionResults() {
  // The remembered pointer is compared with the current manager before it is used: if that was
  // replaced or cleared, the old one may be gone and must not be called. The session below is
  // treated the same way.
  if (m_poRaceMngListened && m_poRaceMngListened == g_poOnlineRaceMng) m_poRaceMngListened->RemoveListener(this);
  m_poRaceMngListened = nullptr;
  if (m_poSessionListened && m_poManager && m_poSessionListened == m_poManager->GetSession())
    m_poSessionListened->RemoveListener(this);
  m_poSessionListened = nullptr;
}

void ZVOLBaseEndSessionResults::SetTimeColumns(const char* column0, const char* column1) {
  m_aoTimes[0].Attach(m_oTable, 0, column0, true);
  m_aoTimes[1].Attach(m_oTable, 1, column1, true);
  m_oTable.Refresh();
}

bool ZVOLBaseEndSessionResults::RaiseTransition(const char* name) {
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  // False when there is no movie or transition manager, or when AddTransition refuses the request.
  return transitions && transitions->AddTransition(name, 60, nullptr);
}

bool ZVOLBaseEndSessionResults::InitWindow(int initParameter) {
  const bool opened = CRXAfterRaceCamera::InitWindow(initParameter);
  // Remembered only if AddListener accepted, so that only a registration that took place is
  // removed later. OnEvent() also recognises its sources by these pointers.
  if (g_poOnlineRaceMng && g_poOnlineRaceMng->AddListener(this)) m_poRaceMngListened = g_poOnlineRaceMng;
  if (ONLINE::OnlineSessionBase* session = m_poManager ? m_poManager->GetSession() : nullptr)
    if (session->AddListener(this)) m_poSessionListened = session;
  RefreshResults();
  // In a championship the results are final as soon as the window opens, without waiting for
  // NOTIFY_OVER.
  if (OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP) MakeFinal();
  return opened;
}

void ZVOLBaseEndSessionResults::CloseWindow() {
  if (m_poRaceMngListened && m_poRaceMngListened == g_poOnlineRaceMng) m_poRaceMngListened->RemoveListener(this);
  m_poRaceMngListened = nullptr;
  if (m_poSessionListened && m_poManager && m_poSessionListened == m_poManager->GetSession())
    m_poSessionListened->RemoveListener(this);
  m_poSessionListened = nullptr;
  // Stopped here as well as in Leave(), since the window can close without passing through
  // Leave().
  m_oLeaveTimer.Stop();
  if (CKD_OLBaseViewHelper* helper = m_poManager ? m_poManager->GetViewHelper() : nullptr) helper->RequestClose(false);
  CRXAfterRaceCamera::CloseWindow();
}

void ZVOLBaseEndSessionResults::ViewRegisterObj(CKD_ZPlacedObj* object) {
  // The first of the three that binds the object ends the search, and the base class sees only
  // objects that none of them took.
  if (m_oConfirm.Bind(object) || m_oExtra.Bind(object) || m_oTitle.Bind(object)) return;
  CRXAfterRaceCamera::ViewRegisterObj(object);
}

void ZVOLBaseEndSessionResults::MakeFinal() {
  if (m_bFinal) return;
  // Set before the calls below, so a repeated NOTIFY_OVER, or a call back into here from one of
  // them, neither restarts the timer nor announces the final results twice.
  m_bFinal = true;
  m_oConfirm.SetTextKey("PROCEED", 0);
  m_oConfirm.Show();
  m_oConfirm.SetEnabled(true);
  m_oLeaveTimer.StartTagged(kLeaveSeconds, kLeaveTag, false);
  RefreshResults();
  m_oPages.Refresh();
  OnResultsFinal();
}

void ZVOLBaseEndSessionResults::Leave() {
  if (m_bLeft) return;
  // The timer and the confirm button can both lead here; the flag lets only the first raise
  // OL_END_RACE.
  m_bLeft = true;
  m_oLeaveTimer.Stop();
  RaiseTransition("OL_END_RACE");
}

void ZVOLBaseEndSessionResults::Proceed() { Leave(); }

int ZVOLBaseEndSessionResults::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CRXAfterRaceCamera::OnTransition(transition);
  // A base verdict of 0 ends the handling, so the confirm button does nothing for such a
  // transition.
  if (verdict == 0 || !transition) return 0;
  CKD_ZPlacedObj* confirm = m_oConfirm.GetPlacedObj();
  // Matched by object once the button is bound; without a placed object the transition's name
  // decides, ignoring case.
  const bool fromConfirm = confirm ? transition->IsForObject(confirm) : ZEqualNoCase(transition->name, "PCBTN_CONFIRM");
  if (fromConfirm) {
    if (m_bFinal)
      Proceed();
    else
      RaiseTransition("CONFIRM_LEAVE");
  }
  return verdict;
}

bool ZVOLBaseEndSessionResults::OnInput(const SInputMessage* message) {
  if (message && message->action == CKD_ZInputMng::kOk) {
    // OK only shows the button pressed and bypasses the base class; leaving is decided in
    // OnTransition().
    m_oConfirm.ShowPressed(true);
    return false;
  }
  return CRXAfterRaceCamera::OnInput(message);
}

void ZVOLBaseEndSessionResults::OnEvent(IObject* source, int32_t code, int32_t data) {
  if (!source) return;
  if (source == &m_oLeaveTimer) {
    // The tag must match the one given in MakeFinal(), so other timer events don't close the
    // screen.
    if (code == 0 && data == kLeaveTag) Leave();
    return;
  }
  if (source == m_poRaceMngListened) {
    if (code == CNetOnlineRaceMng::NOTIFY_OVER) MakeFinal();
    if (code == CNetOnlineRaceMng::NOTIFY_STANDINGS) {
      // The results are refreshed before the pages, the same order as in MakeFinal().
      RefreshResults();
      m_oPages.Refresh();
    }
    return;
  }
  if (source == m_poSessionListened) {
    CKD_OLBaseViewHelper* helper = m_poManager ? m_poManager->GetViewHelper() : nullptr;
    if (helper && code == 4) helper->StartWait();
    if (helper && code == ONLINE::SESSION_CLOSED) helper->RequestClose(false);
    // Forgotten at once, so CloseWindow() and the destructor don't call RemoveListener on a closed
    // session. This happens even without a view helper.
    if (code == ONLINE::SESSION_CLOSED) m_poSessionListened = nullptr;
  }
}

int ZVOLBaseEndSessionResults::GetFocusedRow() {
  CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr;
  CKD_ZNavigationObj* focus = navigation ? navigation->GetFocus() : nullptr;
  if (!focus) return -1;
  for (int r = 0; r < m_oTable.GetRowCount(); ++r) {
    ZTK_TableRow* row = m_oTable.GetRow(r);
    // Compares the focus with each row's current placed object; the result is a row of the table
    // widget, not a position in the standings. -1 means that the focus is elsewhere or missing.
    if (row && row->Current().GetPlacedObj() == static_cast<CKD_ZPlacedObj*>(focus)) return r;
  }
  return -1;
}
