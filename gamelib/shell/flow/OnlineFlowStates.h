// The states of the online flow: the online menu group and the lobby's
// customise group (what leaving them gives back), the steps of the online
// menus (a new room search, the customise page's name, the online pages'
// preloading), the login check beneath the main page, the online error
// state and its dialogs, and the steps of an online race (race settings,
// the session's move to the race, the overprint, leaving the match, the
// championship's end of race).
//
// Online play is reached through Shell::Neighbours().onlineManager; when
// there is none every state here answers as a failed or absent service
// would (the login reports its error at once, the race exit proceeds) and
// none dereferences a missing manager or session. Every event is posted
// with priority 1 on tag 0.
#pragma once

#include <cstdint>

#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/flow/CKD_PlyxPreloader.h"
#include "gamelib/shell/dialogs/CZDialogKinds.h"
#include "gamelib/shell/adapters/IKD_OnlineManager.h"
#include "libs/genericlib/CFSMGroup.h"
#include "libs/genericlib/CFSMState.h"

namespace ONLINE {
namespace FSM {

// The online pages' own preloader, apart from the single-player menus'.
CKD_PlyxPreloader& OnlinePagesPreloader();

// Leaving the online menus by any way: the online pages go, the current
// race is forgotten and the player is logged out.
class COnlineGroup : public CFSMGroup {
 public:
  void OnExit() override;
};

// Leaving the lobby's customise group ends the use of the slot manager.
class COnlineCustomizeGroup : public CFSMGroup {
 public:
  void OnExit() override;
};

// "PROCEED", then a new search with the stored criteria.
class CUpdateMatchList : public CFSMState {
 public:
  void OnEnter() override;
};

// The customise page is the online menu's page; "PROCEED".
class COLInitPageName : public CFSMState {
 public:
  static constexpr const char* kCustomizePage = "Menu\\ol_menu.mwf";
  void OnEnter() override;
};

class CPreloadOnlinePages : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

class CUnloadOnlinePages : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The login check beneath the main page. Starts the login and waits for
// the manager's report; a login that cannot start (no manager among the
// reasons) reports "LOGIN_ERROR" at once with its code.
class CCheckOnlineLogin : public CFSMState {
 public:
  ~CCheckOnlineLogin() override;
  void OnEnter() override;
  void OnExit() override;
  // Reports of the online manager: (21, kind) login finished, (24, code)
  // login failed. Other senders are ignored.
  void OnEvent(IObject* sender, int32_t type, int32_t kind) override;

 private:
  IKD_OnlineManager* m_poListenedTo = nullptr;
};

// The online error state: freezes the other movies, holds the manager's
// further error notifications back and routes to a dialog by the pending
// error: "MM_ERROR", "HOST_ALONE", "GAME_ERROR" or "GO_BACK".
class OnlineErrorState : public CFSMState {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// The dialog of an online error: its message by the manager's last error.
class CKD_OLErrorDialog : public CZDialogOk {
 public:
  // The message key of an error (type, code) given the current session.
  static const char* ChooseMessage(const SKD_OnlineAnswer& error);
  void OnEnter() override;
  void OnExit() override;
};

// The host left alone: the race behind it stays paused while it is up.
class CKD_OLHostAlone : public CKD_OLErrorDialog {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// The login error dialog of the main menu: its message by the login's
// error code, which it resets.
class CKD_OLProfileErrorDialog : public CZDialogOk {
 public:
  static const char* ChooseMessage(int32_t loginErrorCode);
  void OnEnter() override;
};

class ResetOnlineErrorState : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The current race kind's parameters go to the race factory.
class CSetRaceSettings : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The session sets up the match's race ("PROCEED"); "ERROR" without one.
class COnlineSessionGotoRace : public CFSMState {
 public:
  void OnEnter() override;
};

// The online overprint shown around the online race.
class COnlineOverprintEnabled : public CKD_GDController::CProceed {
 public:
  static constexpr float kChampionshipCountdown = 60.0f;
  void OnEnter() override;
  void OnExit() override;
};

// Leaving the match from the race: with a session, waits until the
// session reports that it has left ("PROCEED"); without one, proceeds.
class COnlineRaceExit : public CFSMState {
 public:
  ~COnlineRaceExit() override;
  void OnEnter() override;
  void OnExit() override;
  void OnEvent(IObject* sender, int32_t a, int32_t b) override;

 private:
  IKD_OnlineSession* m_poListenedTo = nullptr;
};

// Quits the race: host errors count again, the countdown stops; "PROCEED".
class CQuitTheRace : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The online championship after a race: "GOTO_END", "GOTO_RACE" or "GOTO_NEXT".
class CChampionshipEndRace : public CFSMState {
 public:
  void OnEnter() override;
};

}  // namespace FSM
}  // namespace ONLINE
