/*
 * Forwards the game flow's calls to the online manager and sends login results, errors and overlay
 * changes the other way. The adapter and its two private helpers share the manager by reference;
 * the helpers look up its screen objects at each call and do nothing while there is none. Logout,
 * GetSession and Update point the session adapter at the manager's current session. Update also
 * counts down the flow's wait, so a pending close needs it to run each frame.
 */
#include "gamelib/shell/adapters/CKD_OnlineManagerAdapter.h"

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/files/saves/Profiles.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "gamelib/online/screens/OLOverprint.h"
#include "gamelib/shell/adapters/CKD_OLBaseViewHelper.h"
#include "gamelib/shell/app/IKD_LauncherSettings.h"
#include "gamelib/shell/app/LauncherAccount.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"

namespace {

// The flow's wait (with its minimum display time) shows and hides the
// online manager's overlay.
class CKD_OLFlowWaitOverlay : public Shell::CKD_OLBaseViewHelper {
 public:
  explicit CKD_OLFlowWaitOverlay(ONLINE::CKD_OnlineManager& manager) : m_rManager(manager) {}

 protected:
  void ShowOverlay() override {
    if (::CKD_OLBaseViewHelper* keeper = m_rManager.GetViewHelper()) keeper->StartWait();
  }
  void HideOverlay() override {
    if (::CKD_OLBaseViewHelper* keeper = m_rManager.GetViewHelper()) keeper->CloseNow();
  }

 private:
  ONLINE::CKD_OnlineManager& m_rManager;
};

SKD_OnlineAnswer OnlineAnswerOf(const ONLINE::OnlineError& error) {
  return {static_cast<int32_t>(error.kind), static_cast<int32_t>(error.detail)};
}

}  // namespace

namespace {

// The flow's view of the manager's race overprint: enabled over the race
// while shown, its countdown the page's own timer.
class COnlineOverprintLink : public IKD_OLOverprint {
 public:
  explicit COnlineOverprintLink(ONLINE::CKD_OnlineManager& manager) : m_rManager(manager) {}
  void SetShown(bool shown) override {
    // Hiding disables the page; showing does nothing here, since ListenToRace is what enables it
    // with a race.
    if (!shown)
      if (OLOverprint* page = m_rManager.GetOverprint()) page->Disable();
  }
  void ListenToRace(IObject* race) override {
    // The championship's session under way: its race (10) runs the pit
    // countdown.
    const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    // Outside the online championship, or without a database, the kind passed is 0, so one left
    // over in the championship object can't reach the page.
    const int32_t session = db && db->m_eGameMode == DB::ONLINE_CHAMPIONSHIP && db->m_poOLChampionship
                                ? db->m_poOLChampionship->m_iSessionKind
                                : 0;
    if (OLOverprint* page = m_rManager.GetOverprint()) page->Enable(race, session);
  }
  void StartCountdown(float seconds) override {
    // The cast drops the fraction: 9.8 seconds start the timer at 9.
    if (OLOverprint* page = m_rManager.GetOverprint()) page->Timer().StartTagged(static_cast<int>(seconds), 1, true);
  }
  void StopCountdown() override {
    if (OLOverprint* page = m_rManager.GetOverprint()) page->Timer().Stop();
  }

 private:
  ONLINE::CKD_OnlineManager& m_rManager;
};

}  // namespace

CKD_OnlineManagerAdapter::CKD_OnlineManagerAdapter(ONLINE::CKD_OnlineManager& manager)
    : m_rManager(manager), m_pOverprint(new COnlineOverprintLink(manager)) {
  m_rManager.AddListener(this);
  m_rManager.SetErrorSink([this] { PostError(); });
}

// The sink's lambda holds this object's address and the manager outlives the adapter, so the sink
// and the listener entry must both go before the object does.
CKD_OnlineManagerAdapter::~CKD_OnlineManagerAdapter() {
  m_rManager.SetErrorSink(nullptr);
  m_rManager.RemoveListener(this);
  m_oSession.Attach(nullptr);
}

void CKD_OnlineManagerAdapter::PostError() {
  IKD_RaceSession* race = Shell::Neighbours().race;
  const bool racing = race && race->GetCurrentRace();
  FrontServices().PostFlowEvent(racing ? "OL_GAMEERROR" : "OL_MAINERROR", 1);
}

void CKD_OnlineManagerAdapter::OnEvent(IObject* sender, int32_t event, int32_t value) {
  if (sender != &m_rManager) return;
  // The login's outcome; the online screens hear the rest from the manager.
  if (event == eOLResult_LoginFinished || event == eOLResult_LoginFailed) NotifyListeners(event, value);
}

SKD_OnlineAnswer CKD_OnlineManagerAdapter::StartLogin() {
  // The PC has one player: its profile is profile 0.
  CKD_ProfileMng* profiles = CKD_ProfileMng::Instance();
  CKD_Profile* profile = profiles ? profiles->GetProfile(0) : nullptr;
  IKD_LauncherSettings* launcher = Shell::Neighbours().launcher;
  // The launcher's account goes to the profile before the manager takes it and starts the login; a
  // missing profile or launcher is passed on as null.
  Shell::GiveProfileLauncherAccount(profile, launcher ? launcher->GetGameSettingsStruct() : nullptr);
  m_rManager.SetProfile(profile);
  return OnlineAnswerOf(m_rManager.StartLogin());
}

void CKD_OnlineManagerAdapter::Logout() {
  m_rManager.Logout();
  // Logging out may change the manager's session, so the adapter follows at once instead of at the
  // next Update.
  m_oSession.Attach(m_rManager.GetSession());
}

void CKD_OnlineManagerAdapter::EnableErrorNotification(bool enabled) { m_rManager.EnableErrorNotification(enabled); }

bool CKD_OnlineManagerAdapter::HasMatchmakingError() { return m_rManager.HasMatchmakerError(); }

bool CKD_OnlineManagerAdapter::HasSessionError() { return m_rManager.HasSessionError(); }

SKD_OnlineAnswer CKD_OnlineManagerAdapter::TakeLastError() { return OnlineAnswerOf(m_rManager.GetLastError()); }

bool CKD_OnlineManagerAdapter::IsMatchHost() {
  NET::INetMatchMaker* mm = m_rManager.GetMatchMaker();
  return mm && mm->IsHost();
}

void CKD_OnlineManagerAdapter::SetHostErrorSuppression(bool suppressed) { m_rManager.SetIgnoreHostErrors(suppressed); }

int32_t CKD_OnlineManagerAdapter::GetLobbyEntryKind() { return m_rManager.GetLobbyOrigin(); }

bool CKD_OnlineManagerAdapter::IsPostRace() { return m_rManager.IsPostRace(); }

IKD_OnlineSession* CKD_OnlineManagerAdapter::GetSession() {
  // Attaching first picks up a session made since the last Update. One that has reported its close
  // is refused by Attach even if the manager still returns it, so the flow gets null.
  m_oSession.Attach(m_rManager.GetSession());
  return m_oSession.GetAttached() ? &m_oSession : nullptr;
}

void CKD_OnlineManagerAdapter::RefreshSearch() {
  if (ONLINE::CKD_OnlineSearchManager* search = m_rManager.GetSearchManager()) search->Refresh();
}

Shell::CKD_OLBaseViewHelper* CKD_OnlineManagerAdapter::GetViewHelper() {
  // Made at the first request, which is why Update tests for it.
  if (!m_pHelper) m_pHelper.reset(new CKD_OLFlowWaitOverlay(m_rManager));
  return m_pHelper.get();
}

void CKD_OnlineManagerAdapter::Update(float seconds) {
  m_rManager.Update(seconds);
  // Comes after the manager's own update, which may end or replace the session. Seeing null here
  // lets the session adapter forget a closed address, so that a new session made at the same
  // address is accepted.
  m_oSession.Attach(m_rManager.GetSession());
  if (m_pHelper) m_pHelper->Update(seconds);
}
