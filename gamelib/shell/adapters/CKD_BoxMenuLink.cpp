/*
 * Forwards the menus' camera, selection and platform requests to the single CKD_BoxManager,
 * fetched anew on each call, so the link keeps no state of its own.
 */
#include "gamelib/shell/adapters/CKD_BoxMenuLink.h"

#include "gamelib/scene/CKD_BoxManager.h"

CKD_BoxMenuLink* CKD_BoxMenuLink::Instance() {
  static CKD_BoxMenuLink link;
  return &link;
}

// Listeners attach to the manager itself, not to this link.
IObject* CKD_BoxMenuLink::GetNotifier() { return &CKD_BoxManager::GetInstance(); }

bool CKD_BoxMenuLink::WalkCameraTo(const char* node) { return CKD_BoxManager::GetInstance().BeginCameraWalk(node); }

bool CKD_BoxMenuLink::TeleportCameraTo(const char* node) {
  return CKD_BoxManager::GetInstance().TeleportCamera(node);
}

void CKD_BoxMenuLink::SetTeam(CDB_Team* team) { CKD_BoxManager::GetInstance().SelectTeam(team); }

// The rider record is what chooses the bike: it goes to the manager's SetBike.
void CKD_BoxMenuLink::SetPilot(CDB_Pilot* rider) { CKD_BoxManager::GetInstance().SetBike(rider); }

void CKD_BoxMenuLink::SetTrack(CDB_Track* track) { CKD_BoxManager::GetInstance().SetTrack(track); }

void CKD_BoxMenuLink::StopBikeTurning() { CKD_BoxManager::GetInstance().StopPlatform(); }

void CKD_BoxMenuLink::StartBikeTurning() { CKD_BoxManager::GetInstance().StartPlatform(); }
