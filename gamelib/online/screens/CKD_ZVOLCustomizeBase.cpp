/*
 * Runs the customise page of an online room: up to three tabs with pages, plus the listening that
 * takes the player on to the race or out of the room. InitWindow subscribes to the manager, the
 * view helper and the session; StopListening undoes this from CloseWindow or the destructor.
 * Session events arrive in OnEvent, while CheckRaceStart is also tried on "FRM_NAV_EN" and
 * "PROCEED_MC", and derived pages use these hooks to call GoToRace. m_poListenedSession may
 * outlive its session, so it is compared with the manager's current one before use.
 */
#include "gamelib/online/screens/CKD_ZVOLCustomizeBase.h"

#include <cstring>

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CKD_ZVOLCustomizeBase::CKD_ZVOLCustomizeBase(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager,
                                             const char* frame)
    : CKD_ZVContainer(movie, 1),
      m_poManager(manager ? manager : ONLINE::CKD_OnlineManager::GetInstance()),
      m_oFrame(frame) {
  MakeTab(kTeamTab, "Menu\\team_sel.mwf", "BTN_opt00", true);
  MakeTab(kRiderTab, "Menu\\rider_sel.mwf", "BTN_opt01", true);
  // Saved set-ups of the bike: not in a championship.
  m_bSetupAvailable =
      OnlineMenuDb::GetGameMode() != DB::ONLINE_CHAMPIONSHIP && OnlineMenuDb::HasSavedBikeSetups();
  MakeTab(kSetupsTab, "Menu\\box_assetto_carica.mwf", "BTN_opt02", m_bSetupAvailable);
  // Left alone, the row's six looks all showed, lit, over the text the
  // team tab gave the rows' shared label.
  m_oSpareRow.SetName("BTN_opt05");
  m_oSpareRow.ResetStates();
  m_oSpareRow.SetEnabled(false);
  AddPlugin(&m_oSpareRow);
  m_oFrame.SetActive(false);
  PcButton(kBack).SetEnabled(true);
}

// Covers a page destroyed without CloseWindow; after a normal close m_bListening is already false
// and the call returns at once.
CKD_ZVOLCustomizeBase::~CKD_ZVOLCustomizeBase() { StopListening(); }

// The tab index also selects the text column of the row's label. A tab without a page still gets a
// handler, so its row keeps a label but is disabled.
void CKD_ZVOLCustomizeBase::MakeTab(int tab, const char* page, const char* button, bool hasPage) {
  if (tab < 0 || tab >= kTabCount) return;
  const uint16_t column = static_cast<uint16_t>(tab);
  if (hasPage) {
    m_apTabs[tab].reset(new CKD_ZTabHandler(tab, page, button, this, "TXT_menu", "OL_ROOM_CUSTOMIZE", column));
  } else {
    m_apTabs[tab].reset(new CKD_ZEmptyTabHandler(tab, button, this, "TXT_menu", "OL_ROOM_CUSTOMIZE", column));
    m_apTabs[tab]->SetEnabled(false);
  }
}

// An empty handler counts as a tab but not as a page, and only its dynamic type tells the two
// apart.
bool CKD_ZVOLCustomizeBase::HasTabPage(int tab) const {
  return HasTab(tab) && dynamic_cast<CKD_ZEmptyTabHandler*>(m_apTabs[tab].get()) == nullptr;
}

ONLINE::OnlineSessionBase* CKD_ZVOLCustomizeBase::GetSession() const {
  return m_poManager ? m_poManager->GetSession() : nullptr;
}

bool CKD_ZVOLCustomizeBase::RaiseTransition(const char* name) {
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  return transitions && transitions->AddTransition(name, 60, nullptr);
}

bool CKD_ZVOLCustomizeBase::InitWindow(int initParameter) {
  const bool opened = CKD_ZVContainer::InitWindow(initParameter);
  if (m_poManager) {
    m_poManager->AddListener(this);
    if (CKD_OLBaseViewHelper* helper = m_poManager->GetViewHelper()) helper->AddListener(this);
  }
  // Set even without a manager or session, so that StopListening runs its clean-up once for every
  // opening.
  m_bListening = true;
  if (ONLINE::OnlineSessionBase* session = GetSession()) {
    // Remembered only when the session accepted the listener; OnEvent ignores sessions that are
    // not remembered here.
    if (session->AddListener(this)) m_poListenedSession = session;
    ShowRemainingTime();
  }
  return opened;
}

void CKD_ZVOLCustomizeBase::StopListening() {
  if (!m_bListening) return;
  // Cleared first, so a second call, from the destructor for instance, does nothing.
  m_bListening = false;
  if (m_poManager) {
    m_poManager->RemoveListener(this);
    if (CKD_OLBaseViewHelper* helper = m_poManager->GetViewHelper()) helper->RemoveListener(this);
  }
  // Only a session the manager still holds: a closed one is gone.
  if (m_poListenedSession && m_poListenedSession == GetSession()) m_poListenedSession->RemoveListener(this);
  m_poListenedSession = nullptr;
}

void CKD_ZVOLCustomizeBase::CloseWindow() {
  // Unsubscribes first, so the manager, helper and session no longer report to the page while the
  // container closes.
  StopListening();
  CKD_ZVContainer::CloseWindow();
}

bool CKD_ZVOLCustomizeBase::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVContainer::RegisterObj(object)) return true;
  return m_oRemainingTime.Bind(object) || m_oTitle.Bind(object) || m_oFrame.Bind(object);
}

void CKD_ZVOLCustomizeBase::OnFrameLabel(const char* label) {
  CKD_ZVContainer::OnFrameLabel(label);
  if (!label || std::strcmp(label, "FRM_NAV_EN") != 0) return;
  CheckRaceStart();
  if (CKD_OLBaseViewHelper* helper = m_poManager ? m_poManager->GetViewHelper() : nullptr) helper->HandleWaitState();
}

void CKD_ZVOLCustomizeBase::ShowRemainingTime() {
  ONLINE::OnlineSessionBase* session = GetSession();
  if (!session) return;
  // The timer is in milliseconds and the division drops the fraction: 59999 shows as 59. The text
  // is then touched only when the whole second changes.
  const int32_t seconds = static_cast<int32_t>(session->GetLobbyTimerDuration() / 1000);
  if (seconds == m_iShownSeconds) return;
  m_iShownSeconds = seconds;
  m_oRemainingTime.SetTime(static_cast<float>(seconds));
}

void CKD_ZVOLCustomizeBase::Update(float dt) {
  CKD_ZVContainer::Update(dt);
  // The saved set-ups changed under the page: the game flow reads them
  // again.
  if (m_bSetupAvailable && !CKD_ZView::GetGlobalLabel() && IsIdle()) {
    // IsIdle is false while a transition is pending, so a queued "REFRESH" holds back the next one
    // instead of one piling up per frame.
    CVOS_SavingSupport* support = KD_GetMenuSaveFront();
    if (support && support->IsDeviceLocked()) RaiseTransition("REFRESH");
  }
  ONLINE::OnlineSessionBase* session = GetSession();
  // The time stands still while the team or rider tab is active. m_iShownSeconds keeps the last
  // value shown, so the first update afterwards catches up.
  const bool choosing = (HasTab(kTeamTab) && m_apTabs[kTeamTab]->IsActive()) ||
                        (HasTab(kRiderTab) && m_apTabs[kRiderTab]->IsActive());
  if (session && session->IsLobbyTimerActive() && !choosing) ShowRemainingTime();
}

// Idle means that input is enabled, no transition is queued and navigation is neither locked nor
// in transition. A missing movie counts as busy, a missing navigation manager as idle.
bool CKD_ZVOLCustomizeBase::IsIdle() const {
  if (!m_poMovie || !m_poMovie->IsInputEnabled()) return false;
  const CKD_ZTransitionMng* transitions = m_poMovie->GetTransitionMng();
  if (transitions && transitions->GetPendingCount() > 0) return false;
  CKD_ZNavigationMng* navigation = GetNavigationMng();
  return !navigation || (!navigation->IsLocked() && !navigation->IsTransitionPending());
}

void CKD_ZVOLCustomizeBase::GoToRace() {
  // Leaving happens once: the session event, the frame label and "PROCEED_MC" can each lead here,
  // and a second call must not queue another "GOTO_RACE".
  if (m_bLeft) return;
  m_bLeft = true;
  // The switch is reached through the concrete manager class; a manager of another type just skips
  // this step.
  if (auto* manager = dynamic_cast<ONLINE::CKD_OnlineManager*>(m_poManager)) manager->EnableErrorNotification(false);
  if (CKD_OLBaseViewHelper* helper = m_poManager ? m_poManager->GetViewHelper() : nullptr) helper->RequestClose(false);
  RaiseTransition("GOTO_RACE");
}

void CKD_ZVOLCustomizeBase::SendPlayerChoices() {
  ONLINE::OnlineSessionBase* session = GetSession();
  const ONLINE::PlayerDataPtr local = session ? session->GetLocalPlayerData() : nullptr;
  if (!local) return;
  // Starts from a full copy so that the fields not chosen on this page are sent unchanged. A
  // negative index means no choice and keeps the former id; the bike id comes from the team index.
  ONLINE::PlayerData choices = *local;
  const int32_t rider = OnlineMenuDb::GetCurrentRiderIndex();
  const int32_t bike = OnlineMenuDb::GetCurrentTeamIndex();
  if (rider >= 0) choices.m_iRiderId = rider;
  if (bike >= 0) choices.m_iBikeId = bike;
  session->UpdateLocalPlayerData(choices);
}

int CKD_ZVOLCustomizeBase::OnTransition(SKD_ZTransition* transition) {
  // These names are handled before the container sees the transition, so the set-ups tab is
  // already disabled or refreshed when the container acts on it.
  if (transition && ZEqualNoCase(transition->name, "DISABLE_MC")) {
    // The game flow found no saved set-ups to offer.
    m_bSetupAvailable = false;
    if (HasTab(kSetupsTab)) m_apTabs[kSetupsTab]->SetEnabled(false);
  } else if (transition && (ZEqualNoCase(transition->name, "REFRESH") || ZEqualNoCase(transition->name, "LOADED"))) {
    if (m_bSetupAvailable && HasTab(kSetupsTab)) {
      // A local transition that never passes through the movie's queue, so inUse is set by hand.
      // It ends with this block.
      SKD_ZTransition refresh;
      refresh.Set("REFRESH", 60, nullptr);
      refresh.inUse = true;
      m_apTabs[kSetupsTab]->ForwardTransition(&refresh);
    }
  }
  const int verdict = CKD_ZVContainer::OnTransition(transition);
  if (verdict == 0 || !transition) return verdict;
  CKD_ZPlacedObj* back = PcButton(kBack).GetPlacedObj();
  // With a placed back button only requests for that very object count; the name is compared only
  // when the movie has placed none.
  const bool fromBack = back ? transition->IsForObject(back) : ZEqualNoCase(transition->name, "PCBTN_BACK");
  if (fromBack && GetSession()) SendChoices();
  if (ZEqualNoCase(transition->name, "PROCEED_MC")) CheckRaceStart();
  return verdict;
}

void CKD_ZVOLCustomizeBase::OnEvent(IObject* source, int32_t kind, int32_t data) {
  CKD_ZVContainer::OnEvent(source, kind, data);
  // The container has already seen the event; from here on only the session this page subscribed
  // to matters.
  if (!source || source != m_poListenedSession) return;
  switch (kind) {
    case ONLINE::SESSION_CLOSED:
      // Forgotten before leaving, so that StopListening does not call into a session that has
      // closed.
      m_poListenedSession = nullptr;
      RaiseTransition("EXIT");
      break;
    case ONLINE::SESSION_RACE_SETUP:
      OnRaceSetUp();
      break;
    default:
      break;
  }
}
