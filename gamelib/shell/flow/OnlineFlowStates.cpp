/*
 * Carries out the steps of online play: states work through the installed neighbours and post
 * named events that move the flow on. Login and leaving a match finish later, so their states
 * register as listeners, start the operation, wait for OnEvent and unregister on exit. Login error
 * codes are left in the game flow flags, while the menu pages live in one preloader shared by the
 * states that load and release them.
 */
#include "gamelib/shell/flow/OnlineFlowStates.h"

#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/adapters/CKD_OLBaseViewHelper.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"

using Shell::Neighbours;

namespace ONLINE {
namespace FSM {

namespace {
IKD_OnlineManager* OnlineFlowManager() { return Neighbours().onlineManager; }
IKD_OnlineSession* OnlineFlowSession() {
  IKD_OnlineManager* manager = OnlineFlowManager();
  return manager ? manager->GetSession() : nullptr;
}
}  // namespace

CKD_PlyxPreloader& OnlinePagesPreloader() {
  static CKD_PlyxPreloader preloader;
  return preloader;
}

// The group's own cleanup runs before the base exit. Pages are released here too, so leaving
// without passing through CUnloadOnlinePages still gives them back.
void COnlineGroup::OnExit() {
  OnlinePagesPreloader().ReleaseAll();
  Neighbours().database->ResetCurrentRace();
  if (IKD_OnlineManager* manager = OnlineFlowManager()) manager->Logout();
  CFSMGroup::OnExit();
}

void COnlineCustomizeGroup::OnExit() {
  if (CGDController* controller = FlowController(this)) controller->UninitSlotManager();
  CFSMGroup::OnExit();
}

// Nothing here waits for the search: PROCEED is posted even without a manager, so the flow does
// not stall on this step.
void CUpdateMatchList::OnEnter() {
  PostFlowEvent(this, "PROCEED");
  if (IKD_OnlineManager* manager = OnlineFlowManager()) manager->RefreshSearch();
}

void COLInitPageName::OnEnter() {
  SetFlowPageName(GameFlowFlags().m_szCustomizePage, kCustomizePage);
  PostFlowEvent(this, "PROCEED");
}

void CPreloadOnlinePages::OnEnter() {
  CProceed::OnEnter();
  // No menu files: the online menus preload only pages and textures.
  OnlinePagesPreloader().PreloadMenuPages("data\\menupages_online.xml");
  OnlinePagesPreloader().PreloadTextureLibraries("data\\menutextures_online.xml");
}

void CUnloadOnlinePages::OnEnter() {
  CProceed::OnEnter();
  OnlinePagesPreloader().ReleaseAll();
}

// ---- login ----

CCheckOnlineLogin::~CCheckOnlineLogin() {
  // Covers a state destroyed without OnExit; OnExit clears the pointer, so the listener is not
  // removed twice.
  if (m_poListenedTo) m_poListenedTo->RemoveListener(this);
}

void CCheckOnlineLogin::OnEnter() {
  IKD_OnlineManager* manager = OnlineFlowManager();
  // Without a manager the login fails as it does when the connection is
  // not available.
  SKD_OnlineAnswer answer{eOLResult_LoginFailed, 0};
  if (manager) {
    // Listening starts before the login, so a report sent during StartLogin is not lost. The
    // pointer is kept only when AddListener accepts, so removal follows only a registration that
    // worked.
    if (manager->AddListener(this)) m_poListenedTo = manager;
    answer = manager->StartLogin();
  }
  // Success means only that the login has started; its outcome arrives in OnEvent.
  if (answer.type == eOLResult_Success) return;
  GameFlowFlags().m_iLoginErrorCode = answer.code;
  PostFlowEvent(this, "LOGIN_ERROR");
}

void CCheckOnlineLogin::OnExit() {
  if (m_poListenedTo) m_poListenedTo->RemoveListener(this);
  m_poListenedTo = nullptr;
}

void CCheckOnlineLogin::OnEvent(IObject* sender, int32_t type, int32_t kind) {
  IKD_OnlineManager* manager = OnlineFlowManager();
  if (!manager || sender != manager) return;
  if (type == eOLResult_LoginFinished) {
    // Kinds 3 and 1 both set game mode 10 and differ only in the event; kind 2 leaves the mode as
    // it was. An unlisted kind posts nothing, so the state goes on waiting.
    switch (kind) {
      case 3:
        PostFlowEvent(this, "LOGGED_IN");
        Neighbours().database->SetGameMode(10);
        break;
      case 1:
        PostFlowEvent(this, "LOGGED_IN_SILVER");
        Neighbours().database->SetGameMode(10);
        break;
      case 2:
        PostFlowEvent(this, "LOGGEDIN_NOCHAT");
        break;
      default:
        Shell::Report("CCheckOnlineLogin", "Online::Invalid Login Event Param: %d", kind);
        break;
    }
  } else if (type == eOLResult_LoginFailed) {
    PostFlowEvent(this, "LOGIN_ERROR");
    GameFlowFlags().m_iLoginErrorCode = kind;
  } else {
    Shell::Report("CCheckOnlineLogin", "Online::Unexpected Login callback. Msg = %d", type);
  }
}

// ---- online race ----

void CSetRaceSettings::OnEnter() {
  CProceed::OnEnter();
  SKD_RaceTrackInfo track;
  if (Neighbours().database->GetCurrentRaceTrack(&track))
    Neighbours().race->SetCurrentRaceParameters(track.m_pTrackRecord, track.m_iWeather);
  else
    Shell::Report("CSetRaceSettings", "the current race has no track");
}

void COnlineSessionGotoRace::OnEnter() {
  IKD_OnlineSession* session = OnlineFlowSession();
  if (!session) {
    PostFlowEvent(this, "ERROR");
    return;
  }
  PostFlowEvent(this, "PROCEED");
  session->SetupRace();
}

void COnlineOverprintEnabled::OnEnter() {
  IKD_OnlineManager* manager = OnlineFlowManager();
  IKD_OLOverprint* overprint = manager ? manager->GetOverprint() : nullptr;
  if (!overprint) return;
  overprint->SetShown(true);
  if (IObject* race = Neighbours().race->GetCurrentRace()) overprint->ListenToRace(race);
  SKD_OLChampionshipInfo championship;
  // The order matters: the championship is read only in game mode 11, and its session is looked at
  // only when that read succeeded.
  if (Neighbours().database->GetGameMode() == 11 && Neighbours().database->GetOnlineChampionship(&championship) &&
      championship.m_iSession == 10)
    overprint->StartCountdown(kChampionshipCountdown);
}

void COnlineOverprintEnabled::OnExit() {
  IKD_OnlineManager* manager = OnlineFlowManager();
  // Only hides the overprint; the countdown is stopped in CQuitTheRace.
  if (IKD_OLOverprint* overprint = manager ? manager->GetOverprint() : nullptr) overprint->SetShown(false);
}

COnlineRaceExit::~COnlineRaceExit() {
  if (m_poListenedTo) m_poListenedTo->RemoveListener(this);
}

void COnlineRaceExit::OnEnter() {
  if (Neighbours().race->GetCurrentRace()) Neighbours().race->SetPause(true, 1);
  IKD_OnlineSession* session = OnlineFlowSession();
  if (!session) {
    PostFlowEvent(this, "PROCEED");
    return;
  }
  if (session->AddListener(this)) m_poListenedTo = session;
  session->ResetLobbyTimer();
  // The session came from the manager, so the manager is not null here.
  if (Shell::CKD_OLBaseViewHelper* helper = OnlineFlowManager()->GetViewHelper()) helper->StartWait();
  // Nothing else on the ways here leaves the match: the state does, and
  // goes on when the session reports it left.
  session->Leave();
}

void COnlineRaceExit::OnExit() {
  if (m_poListenedTo) m_poListenedTo->RemoveListener(this);
  m_poListenedTo = nullptr;
}

void COnlineRaceExit::OnEvent(IObject* sender, int32_t a, int32_t) {
  // The session it listens to: once left, the manager no longer offers it
  // as the current one.
  if (!m_poListenedTo || sender != m_poListenedTo) return;
  // While an online error is pending, even a left-match report posts no PROCEED.
  if (GameFlowFlags().m_iOnlineErrorKind != 0 || a != IKD_OnlineSession::kLeftMatch) return;
  PostFlowEvent(this, "PROCEED");
  if (Shell::CKD_OLBaseViewHelper* helper = OnlineFlowManager()->GetViewHelper()) helper->RequestClose(false);
}

void CQuitTheRace::OnEnter() {
  if (IKD_OnlineManager* manager = OnlineFlowManager()) {
    manager->SetHostErrorSuppression(false);
    if (IKD_OLOverprint* overprint = manager->GetOverprint()) overprint->StopCountdown();
  }
  CProceed::OnEnter();
}

// With m_iRaceCount and m_iEventCount both 2, an active championship goes on at m_iCurrentRace 1
// and posts GOTO_END at 2. A race count of 0 or less ends it at once. An inactive one skips that
// test and chooses between GOTO_RACE and GOTO_NEXT.
void CChampionshipEndRace::OnEnter() {
  SKD_OLChampionshipInfo championship;
  // A failed read is replaced by default values, so nothing it half filled in decides the event.
  if (!Neighbours().database->GetOnlineChampionship(&championship)) championship = SKD_OLChampionshipInfo{};
  // Over once no race is left to run: after the first of two races one is
  // left, and the championship goes on to it.
  if (championship.m_bActive &&
      (championship.m_iRaceCount <= 0 || championship.m_iCurrentRace >= championship.m_iEventCount))
    PostFlowEvent(this, "GOTO_END");
  else if (championship.m_iSession == 10 && championship.m_bEventQualifying)
    PostFlowEvent(this, "GOTO_RACE");
  else
    PostFlowEvent(this, "GOTO_NEXT");
}

}  // namespace FSM
}  // namespace ONLINE
