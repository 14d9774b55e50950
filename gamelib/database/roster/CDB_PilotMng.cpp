/*
 * Keeps the latest rider list reachable through one static pointer and answers what needs a pass
 * over the whole table. Every pass runs in table order, and the pointers handed out lead into the
 * list's own item array, so they hold only as long as that array does. Saving and loading share
 * one walk.
 */
#include "gamelib/database/roster/CDB_PilotMng.h"

#include <cstring>

#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/master/DBRegistry.h"

namespace {
CDB_PilotMng* s_poPilotMng = nullptr;
}

CDB_PilotMng::CDB_PilotMng() { s_poPilotMng = this; }
CDB_PilotMng::~CDB_PilotMng() {
  // An older list that dies after a newer one was constructed must not clear the newer one's
  // pointer.
  if (s_poPilotMng == this) s_poPilotMng = nullptr;
}
CDB_PilotMng* CDB_PilotMng::Instance() { return s_poPilotMng; }

uint32_t CDB_PilotMng::GetTeamPilots(const CDB_Team* team, CDB_Pilot**& list) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < m_uCount; ++i)
    if (m_poItems[i].m_poTeam == team) ++n;
  size_t old = DB::ArrayCount(list);
  if (old != n) {
    CDB_Pilot** resized = DB::NewArray<CDB_Pilot*>(n);
    // On a failed allocation the caller's old list stays as it was.
    if (n && !resized) return 0;
    if (resized) std::memset(resized, 0, n * sizeof(CDB_Pilot*));
    for (size_t i = 0; i < old && i < n; ++i) resized[i] = list[i];
    DB::DeleteArray(list);
    list = resized;
  }
  uint32_t k = 0;
  for (uint32_t i = 0; i < m_uCount && k < n; ++i)
    if (m_poItems[i].m_poTeam == team) list[k++] = &m_poItems[i];
  return n;
}

void CDB_PilotMng::RegisterDeckItems() const {
  auto* awards = static_cast<CDB_AwardMng*>(DB::GetManager(DB::SLOT_AWARDS));
  if (!awards) return;
  for (uint32_t i = 0; i < m_uCount; ++i) {
    CDB_Pilot& p = m_poItems[i];
    if (p.m_oDeck.IsEmpty() || !p.m_bCounted) continue;
    if (p.m_iCost != 0 && p.m_bBuyable) continue;  // the shop sells it
    awards->RegisterItem(&p);
  }
}

void CDB_PilotMng::Serialize(uint16_t id) {
  for (uint32_t i = 0; i < m_uCount; ++i) {
    int32_t key = m_poItems[i].m_oKey.m_iKey;
    SerializeGInt32(&key);
    CDB_Pilot* p = &m_poItems[i];
    // This is the loading direction: key now holds the stored value, so the state goes to the
    // rider with that key, not to the one at this position.
    if (IsWriting()) {
      p = FindById(SDB_Key(key));
      if (!p) {
        FailPass();
        return;
      }
    }
    SerializeObj(p, id);
  }
}
