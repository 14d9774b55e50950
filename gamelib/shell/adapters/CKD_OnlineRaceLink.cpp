/*
 * Keeps one race session for the whole program in a function static, and remembers beside it which
 * manager was given the snapshot source. Install fills both, Uninstall empties both, and the
 * stored session itself serves as the installed mark.
 */
#include "gamelib/shell/adapters/CKD_OnlineRaceLink.h"

#include <memory>

#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/COnlineRaceSession.h"
#include "gamelib/online/RaceSnapshotSource.h"
#include "gamelib/online/screens/OLOverprint.h"
#include "gamelib/race/INetRaceSession.h"

namespace {

std::unique_ptr<ONLINE::COnlineRaceSession>& OnlineRaceLinkSession() {
  static std::unique_ptr<ONLINE::COnlineRaceSession> session;
  return session;
}

// The manager whose spectator snapshots this link feeds (null: none).
ONLINE::OnlineManagerBase*& OnlineRaceLinkSnapshotManager() {
  static ONLINE::OnlineManagerBase* manager = nullptr;
  return manager;
}

}  // namespace

bool CKD_OnlineRaceLink::Install() {
  std::unique_ptr<ONLINE::COnlineRaceSession>& installed = OnlineRaceLinkSession();
  if (installed) return true;
  ONLINE::CKD_OnlineManager* manager = ONLINE::CKD_OnlineManager::GetInstance();
  ONLINE::OnlineSessionBase* session = manager ? manager->GetSession() : nullptr;
  // Nothing has been changed at this point, so a failed Install needs no Uninstall and can be
  // tried again.
  if (!session) return false;
  installed = std::make_unique<ONLINE::COnlineRaceSession>(*session);
  SetNetRaceSession(installed.get());
  manager->SetSnapshotSource(ONLINE::CurrentRaceSnapshotSource());
  OnlineRaceLinkSnapshotManager() = manager;
  return true;
}

void CKD_OnlineRaceLink::Uninstall() {
  std::unique_ptr<ONLINE::COnlineRaceSession>& installed = OnlineRaceLinkSession();
  if (!installed) return;
  // The standings source goes with the race, from the manager that got it
  // (one made since, or none at all, is left alone).
  ONLINE::OnlineManagerBase*& fed = OnlineRaceLinkSnapshotManager();
  if (fed && fed == ONLINE::CKD_OnlineManager::GetInstance()) fed->SetSnapshotSource(nullptr);
  fed = nullptr;
  // The registration is a plain pointer, so it is cleared before reset destroys the session, and
  // only if it still names this one: a session registered by others stays.
  if (GetNetRaceSession() == installed.get()) SetNetRaceSession(nullptr);
  installed.reset();
}

bool CKD_OnlineRaceLink::IsInstalled() { return OnlineRaceLinkSession() != nullptr; }

// Doesn't depend on Install: without a manager or an overprint it does nothing.
void CKD_OnlineRaceLink::ForgetRace() {
  ONLINE::CKD_OnlineManager* manager = ONLINE::CKD_OnlineManager::GetInstance();
  if (OLOverprint* overprint = manager ? manager->GetOverprint() : nullptr) overprint->Disable();
}
