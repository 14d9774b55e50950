/*
 * Answers the box manager's questions about riders, tracks and cups from the game's database
 * singletons. The methods here look their singleton up at each call and keep nothing between
 * calls, so they can run before the database exists: a missing singleton gives a count of zero, a
 * null pointer or an empty list.
 */
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/scene/IKD_BoxDatabase.h"

uint32_t CKD_BoxDatabase::GetRiderCount() const {
  const CDB_PilotMng* riders = CDB_PilotMng::Instance();
  return riders ? riders->GetCount() : 0;
}

CDB_Pilot* CKD_BoxDatabase::GetRider(uint32_t index) const {
  const CDB_PilotMng* riders = CDB_PilotMng::Instance();
  return riders ? riders->GetItem(index) : nullptr;
}

CDB_Pilot* CKD_BoxDatabase::GetSelectedRider() const {
  const CDB_RaceMng* selection = CDB_RaceMng::Instance();
  return selection ? selection->m_poPilot : nullptr;
}

void CKD_BoxDatabase::GetTeamRiders(const CDB_Team* team, std::vector<CDB_Pilot*>& riders) const {
  // Cleared before the checks, so a null team leaves an empty list and not the caller's old
  // entries.
  riders.clear();
  const CDB_PilotMng* all = CDB_PilotMng::Instance();
  if (!all || !team) return;
  for (uint32_t i = 0; i < all->GetCount(); ++i)
    if (CDB_Pilot* p = all->GetItem(i); p && p->m_poTeam == team) riders.push_back(p);
}

CDB_Track* CKD_BoxDatabase::GetFirstTrack() const {
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db && db->m_poTracks ? db->m_poTracks->GetItem(0) : nullptr;
}

void CKD_BoxDatabase::GetCups(std::vector<SCup>& cups) const {
  cups.clear();
  CDB_VirtualShop* shop = CDB_VirtualShop::Instance();
  if (!shop) return;
  const CDB_ShopCups& list = shop->GetCups();
  // Stops at the smaller of the list's count and kCups.
  for (uint32_t i = 0; i < list.GetCount() && i < CDB_ShopCups::kCups; ++i)
    cups.push_back({list.m_aoCups[i].m_pcWorldName, list.m_aoCups[i].m_bLocked});
}
