/*
 * Feeds the starting grid list from one of two sources, chosen afresh on each call: the race
 * manager's entries, or the session's players when Race() gives null. FindRow turns both into the
 * same row shape, which the style, text and image getters then use. Names and teams come from the
 * session in both cases, looked up by the row's player id.
 */
#include "gamelib/online/screens/CKD_OLStartingGridModel.h"

#include <vector>

#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "gamelib/online/screens/ZTK_OLPlayersListModel.h"
#include "gamelib/online/screens/ZVOLBaseEndSessionResults.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {

// A missing manager, session or matchmaker gives an empty list, so callers need no checks of their
// own.
std::vector<NET::COLS_NetPlayer*> GridSessionPlayers(ONLINE::OnlineManagerBase* manager) {
  std::vector<NET::COLS_NetPlayer*> players;
  ONLINE::OnlineSessionBase* session = manager ? manager->GetSession() : nullptr;
  NET::INetMatchMaker* mm = session ? session->GetMatchMaker() : nullptr;
  if (mm) mm->GetPlayers(&players);
  return players;
}

}  // namespace

// PRESENT is tested first, so an entry with READY but without PRESENT still shows the disk.
const char* CKD_OLStartingGridModel::ReadyImageOf(uint32_t entryFlags) {
  if (!(entryFlags & CNetRemoteObject::PRESENT)) return "mp_sg_disk";
  return (entryFlags & CNetRemoteObject::READY) ? "mp_sg_verde" : "mp_sg_rosso";
}

// Only the pointer value is compared here, so a stale m_poRace is never dereferenced.
CNetOnlineRaceMng* CKD_OLStartingGridModel::Race() const {
  // The manager goes with its race: once the race is no longer handed to
  // the pages it is not read again.
  return m_poRace && m_poRace == ZVOLBaseEndSessionResults::GetRaceManager() ? m_poRace : nullptr;
}

int CKD_OLStartingGridModel::GetLast() {
  int count = 0;
  if (CNetOnlineRaceMng* race = Race())
    count = race->GetVehicleCount();
  else
    count = static_cast<int>(GridSessionPlayers(m_poManager).size());
  // The result is the index of the last row, not a count: 0 riders give -1, 5 give 4, and 14 are
  // capped at 12 and give 11.
  return (count > kMaxRows ? kMaxRows : count) - 1;
}

bool CKD_OLStartingGridModel::FindRow(int row, SGridRow* out) const {
  if (row < 0 || row >= kMaxRows) return false;
  if (CNetOnlineRaceMng* race = Race()) {
    const CNetRemoteObject* entry = race->GetEntry(row);
    if (!entry) return false;
    out->id = entry->m_uPlayerId;
    out->flags = entry->m_uFlags;
    out->local = entry->m_bLocal;
    return true;
  }
  const std::vector<NET::COLS_NetPlayer*> players = GridSessionPlayers(m_poManager);
  if (static_cast<size_t>(row) >= players.size() || !players[static_cast<size_t>(row)]) return false;
  // m_poManager needs no test here, since a non-empty player list can only have come through it.
  ONLINE::OnlineSessionBase* session = m_poManager->GetSession();
  out->id = players[static_cast<size_t>(row)]->GetUID();
  // With no flags set, PRESENT is missing, so ReadyImageOf picks the grey disk for session rows.
  out->flags = 0;
  out->local = session && out->id == session->GetLocalPlayerId();
  return true;
}

// Gives false, leaving name untouched, when no session player has this id or the player has no
// nick; the name cell then gets no text.
bool CKD_OLStartingGridModel::FindName(uint64_t id, std::u16string* name) const {
  for (const NET::COLS_NetPlayer* p : GridSessionPlayers(m_poManager))
    if (p && p->GetUID() == id && p->GetNick()) {
      *name = p->GetNick();
      return true;
    }
  return false;
}

int CKD_OLStartingGridModel::GetItemStyle(int row) {
  SGridRow r;
  return FindRow(row, &r) && r.local ? kHighlightStyle : kNormalStyle;
}

bool CKD_OLStartingGridModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  SGridRow r;
  if (!FindRow(row, &r)) return false;
  if (column == 0) {
    // Places are shown from 1, so row 0 reads 1.
    text.SetNumber(row + 1, 0, 0);
    return true;
  }
  std::u16string name;
  if (column != 1 || !FindName(r.id, &name)) return false;
  text.SetString(name.c_str(), true);
  return true;
}

bool CKD_OLStartingGridModel::GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  SGridRow r;
  if (!FindRow(row, &r)) return false;
  if (column == kReady) {
    image.SetTextureName(ReadyImageOf(r.flags));
    return true;
  }
  if (column != kTeam || !OnlineMenuDb::IsTeamChampionshipMode()) return false;
  ONLINE::OnlineSessionBase* session = m_poManager ? m_poManager->GetSession() : nullptr;
  const ONLINE::PlayerDataPtr data = session ? session->GetPlayerData(r.id) : nullptr;
  // Missing player data gives an empty name, which the next test turns into no picture.
  const char* team = data ? ZTK_OLPlayersListModel::TeamImageOf(data->m_iTeam) : "";
  if (!team[0]) return false;
  image.SetTextureName(team);
  return true;
}
