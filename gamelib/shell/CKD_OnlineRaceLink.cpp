/*
 * Keeps one race session built over the online manager's session and registers it as the net race
 * session. Install and Uninstall work on the same function-local pointer, and IsInstalled reports
 * whether it is set.
 */
#include "gamelib/shell/CKD_OnlineRaceLink.h"

#include <memory>

#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/COnlineRaceSession.h"
#include "gamelib/online/screens/OLOverprint.h"
#include "gamelib/race/INetRaceSession.h"

namespace {

std::unique_ptr<ONLINE::COnlineRaceSession>& OnlineRaceLinkSession() {
  static std::unique_ptr<ONLINE::COnlineRaceSession> session;
  return session;
}

}  // namespace

bool CKD_OnlineRaceLink::Install() {
  std::unique_ptr<ONLINE::COnlineRaceSession>& installed = OnlineRaceLinkSession();
  // An existing session is kept without asking the manager again, so binding another one needs
  // Uninstall first.
  if (installed) return true;
  ONLINE::CKD_OnlineManager* manager = ONLINE::CKD_OnlineManager::GetInstance();
  ONLINE::OnlineSessionBase* session = manager ? manager->GetSession() : nullptr;
  if (!session) return false;
  installed = std::make_unique<ONLINE::COnlineRaceSession>(*session);
  SetNetRaceSession(installed.get());
  return true;
}

void CKD_OnlineRaceLink::Uninstall() {
  std::unique_ptr<ONLINE::COnlineRaceSession>& installed = OnlineRaceLinkSession();
  if (!installed) return;
  // Clears the registration before the object is deleted, and only if it still points to this
  // session.
  if (GetNetRaceSession() == installed.get()) SetNetRaceSession(nullptr);
  installed.reset();
}

bool CKD_OnlineRaceLink::IsInstalled() { return OnlineRaceLinkSession() != nullptr; }

void CKD_OnlineRaceLink::ForgetRace() {
  ONLINE::CKD_OnlineManager* manager = ONLINE::CKD_OnlineManager::GetInstance();
  if (OLOverprint* overprint = manager ? manager->GetOverprint() : nullptr) overprint->Disable();
}
