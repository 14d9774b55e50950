// The online error state and the online error dialogs of OnlineFlowStates.h.
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/flow/OnlineFlowStates.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/plyxplayer/ZViewsState.h"

using Shell::Neighbours;

namespace ONLINE {
namespace FSM {

namespace {

IKD_OnlineManager* OnlineErrorManager() { return Neighbours().onlineManager; }

// Error types of the manager's error records.
enum : int32_t {
  kOLErrJoinFailed = 26,
  kOLErrJoinFailedToo = 27,
  kOLErrHostConnection = 28,
  kOLErrHostConnectionToo = 29,
};

}  // namespace

// Turns the manager's error into one flow event and, except when the player is the match host, a
// stored error kind. Each path posts a single event, and the checks run from the most specific
// error to the general fallback.
void OnlineErrorState::OnEnter() {
  // The saved views state is keyed by this object, and OnExit restores it with the same key on
  // every path.
  Neighbours().menuPlayer->SaveViewsState(
      this, CKD_ZViewsState::kInputOff | CKD_ZViewsState::kNavigationLocked | CKD_ZViewsState::kViewUpdatesSuspended);
  IKD_OnlineManager* manager = OnlineErrorManager();
  // A reference, so the assignments to it below write straight into the shared flags.
  int32_t& kind = GameFlowFlags().m_iOnlineErrorKind;
  if (!manager) {
    Shell::Report("OnlineErrorState", "an online error without an online manager");
    kind = 2;
    PostFlowEvent(this, "GO_BACK");
    return;
  }
  // Switched off before the errors are examined and back on in OnExit, so notifications stay
  // disabled while the state handles this one.
  manager->EnableErrorNotification(false);
  // Tested before the session error: if both are present, kind 1 and MM_ERROR win.
  if (manager->HasMatchmakingError()) {
    Shell::Report("OnlineErrorState", "matchmaking error");
    kind = 1;
    PostFlowEvent(this, "MM_ERROR");
  } else if (manager->HasSessionError()) {
    if (manager->IsMatchHost()) {
      // The host keeps the kind of error it had: the race goes on alone.
      Shell::Report("OnlineErrorState", "session error: the host is alone");
      PostFlowEvent(this, "HOST_ALONE");
    } else {
      Shell::Report("OnlineErrorState", "session error");
      kind = 2;
      PostFlowEvent(this, "GAME_ERROR");
    }
  } else {
    Shell::Report("OnlineErrorState", "online error");
    kind = 2;
    PostFlowEvent(this, "GO_BACK");
  }
}

void OnlineErrorState::OnExit() {
  Neighbours().menuPlayer->RestoreViewsState(this);
  if (IKD_OnlineManager* manager = OnlineErrorManager()) manager->EnableErrorNotification(true);
}

// The type is tested first because the same code has different texts under different types: code
// 19 gives the host negotiation text for types 26 and 27, but the firewall text in the default
// branch.
const char* CKD_OLErrorDialog::ChooseMessage(const SKD_OnlineAnswer& error) {
  IKD_OnlineManager* manager = OnlineErrorManager();
  IKD_OnlineSession* session = manager ? manager->GetSession() : nullptr;
  // False without a manager or session, which selects the texts for outside a game.
  const bool inGame = session && session->IsInGame();
  switch (error.type) {
    case kOLErrJoinFailed:
    case kOLErrJoinFailedToo:
      switch (error.code) {
        case 1: return "OL_DIALOG_ROOM_FULL";
        case 2: return "OL_DIALOG_GAME_STARTED";
        case 19: return "OL_DIALOG_HOST_NEGOTIATION_FAILED";
        default: return "OL_DIALOG_ERROR_CANT_JOIN";
      }
    case kOLErrHostConnection:
    case kOLErrHostConnectionToo:
      // Comes before the in-game test, so a local host gets the host-alone text even during a
      // match.
      if (session && session->IsLocalHost()) return "OL_DIALOG_HOST_ALONE";
      // The in-game text also needs match kind 0; another kind falls through to the general text.
      if (inGame && Neighbours().database->GetOnlineMatchKind() == 0) return "OL_DIALOG_HOST_CONN_LOST_IN_GAME";
      return "OL_DIALOG_HOST_CONN_LOST";
    default:
      switch (error.code) {
        case 3: return inGame ? "OL_DIALOG_NETWORK_ERROR_IN_GAME" : "OL_DIALOG_NETWORK_ERROR";
        case 18: return "OL_DIALOG_KICKED";
        case 19: return "OL_DIALOG_FIREWALL_CONNECTION";
        case 20: return "OL_DIALOG_ANOTHER_LOGGEDIN";
        default: return inGame ? "OL_DIALOG_OLS_CONN_LOST_IN_GAME" : "OL_DIALOG_OLS_CONN_LOST";
      }
  }
}

void CKD_OLErrorDialog::OnEnter() {
  Neighbours().menuPlayer->SaveViewsState(this, CKD_ZViewsState::kPaused);
  // Paused only when a race exists. OnExit of this class has no matching resume call;
  // CKD_OLHostAlone adds one.
  if (Neighbours().race->GetCurrentRace()) Neighbours().race->SetPause(true, 1);
  IKD_OnlineManager* manager = OnlineErrorManager();
  // Taken once: the manager's errors are cleared by the call.
  const SKD_OnlineAnswer error = manager ? manager->TakeLastError() : SKD_OnlineAnswer{};
  // Set before the base entry runs, so the dialog already has its text at that point.
  m_Message.SetId(ChooseMessage(error), 0);
  CZDialogOk::OnEnter();
}

void CKD_OLErrorDialog::OnExit() {
  Neighbours().menuPlayer->RestoreViewsState(this);
  CZDialogOk::OnExit();
}

void CKD_OLHostAlone::OnEnter() {
  CKD_OLErrorDialog::OnEnter();
  if (Neighbours().race->GetCurrentRace()) {
    Shell::Report("CKD_OLHostAlone", "SET RACE PAUSED (ALL)");
    Neighbours().race->SetPause(true, 1);
  }
}

void CKD_OLHostAlone::OnExit() {
  CKD_OLErrorDialog::OnExit();
  // The race is looked up again because the one present on entry may be gone by now. The resume
  // follows the base exit, after the views are restored.
  if (Neighbours().race->GetCurrentRace()) Neighbours().race->SetPause(false, 0);
}

// These are login codes, separate from the error record's type and code pair. A value without a
// case, including 0, gives the generic login text.
const char* CKD_OLProfileErrorDialog::ChooseMessage(int32_t code) {
  switch (code) {
    case 11: return "OL_DIALOG_INVALID_CONFIGURATION";
    case 12: return "OL_DIALOG_INVALID_PROFILE";
    case 13: return "OL_DIALOG_INVALID_EMAIL";
    case 14: return "OL_DIALOG_INVALID_PWD";
    case 20: return "OL_DIALOG_ANOTHER_LOGGEDIN";
    case 21: return "OL_DIALOG_SERV_TEMP_NOT_AVAIL";
    case 22: return "OL_DIALOG_SERV_NOT_UNAVAIL";
    default: return "OL_DIALOG_GENERIC_LOGIN_ERROR";
  }
}

void CKD_OLProfileErrorDialog::OnEnter() {
  m_Message.SetId(ChooseMessage(GameFlowFlags().m_iLoginErrorCode), 0);
  // Cleared once the message is chosen, so a later opening without a new code shows the generic
  // text and not the previous error.
  GameFlowFlags().m_iLoginErrorCode = 0;
  CZDialogOk::OnEnter();
}

void ResetOnlineErrorState::OnEnter() {
  // Cleared before the base entry, so whatever that entry sets off already reads kind 0.
  GameFlowFlags().m_iOnlineErrorKind = 0;
  CProceed::OnEnter();
}

}  // namespace FSM
}  // namespace ONLINE
