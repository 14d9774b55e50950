/*
 * Builds the lobby's player rows from live session data. Each text, image or style call runs
 * FindRow, which takes the matchmaker's player list afresh and joins the player with the session's
 * data for the same id. Nothing is cached, so a row number means whoever stands at that place at
 * the moment of the call. Outside the lobby and the race start the list is empty.
 */
#include "gamelib/online/screens/ZTK_OLPlayersListModel.h"

#include <vector>

#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZTextEntry.h"

bool ZTK_OLPlayersListModel::Answers() const {
  ONLINE::OnlineSessionBase* session = m_poManager ? m_poManager->GetSession() : nullptr;
  return session && (session->IsInLobby() || session->IsGameStarting());
}

// Answers also guarantees a manager and a session, which is why both are used below without a
// check. On failure out is left as the caller made it.
bool ZTK_OLPlayersListModel::FindRow(int row, SRowPlayer* out) const {
  if (row < 0 || !Answers()) return false;
  ONLINE::OnlineSessionBase* session = m_poManager->GetSession();
  NET::INetMatchMaker* mm = session->GetMatchMaker();
  if (!mm) return false;
  std::vector<NET::COLS_NetPlayer*> players;
  mm->GetPlayers(&players);
  // The row count comes from the session and the players from the matchmaker, so a row within
  // GetLast may still lie past this list.
  if (static_cast<size_t>(row) >= players.size() || !players[static_cast<size_t>(row)]) return false;
  const NET::COLS_NetPlayer* player = players[static_cast<size_t>(row)];
  const uint64_t id = player->GetUID();
  // A player without a nickname gets an empty name, since building the string from null would be
  // undefined.
  out->name = player->GetNick() ? player->GetNick() : u"";
  out->local = id == session->GetLocalPlayerId();
  // A player the session holds no data for still counts as found and keeps the defaults of
  // SRowPlayer: status 0, team 0 and bike -1.
  if (ONLINE::PlayerDataPtr data = session->GetPlayerData(id)) {
    out->status = data->m_uStatus;
    out->team = data->m_iTeam;
    out->bike = data->m_iBikeId;
  }
  return true;
}

int ZTK_OLPlayersListModel::GetItemStyle(int row) {
  SRowPlayer p;
  return FindRow(row, &p) && p.local ? kHighlightStyle : kNormalStyle;
}

int ZTK_OLPlayersListModel::GetLast() {
  if (!Answers()) return -1;
  // No clients gives -1, the same answer as a list that is not available.
  return static_cast<int>(m_poManager->GetSession()->GetNumClients()) - 1;
}

bool ZTK_OLPlayersListModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  SRowPlayer p;
  if (!FindRow(row, &p)) return false;
  switch (column) {
    case 0:
      text.SetNumber(row + 1, 0, 0);
      return true;
    case 1:
      text.SetString(p.name.c_str(), true);
      return true;
    case 2:
      // Finished and back in the lobby share one text. A status not named here, such as spectator,
      // shows no text, though ReadyImageOf still has a light for it.
      switch (p.status) {
        case ONLINE::PLAYER_RACE_FINISHED:
        case ONLINE::PLAYER_BACK_IN_LOBBY:
          text.SetId("OL_PLAYER_STATUS", 1);
          return true;
        case ONLINE::PLAYER_RACE_STARTING:
          text.SetId("OL_PLAYER_STATUS", 2);
          return true;
        case ONLINE::PLAYER_RACING_SEEN:
          text.SetId("OL_LAPS_REMAINING", 0);
          return true;
        case ONLINE::PLAYER_IN_LOBBY:
          text.SetId("OL_PLAYER_STATUS", 0);
          return true;
        case ONLINE::PLAYER_READY:
          text.SetId("READY", 0);
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

const char* ZTK_OLPlayersListModel::ReadyImageOf(uint32_t status) {
  switch (status) {
    case ONLINE::PLAYER_IN_LOBBY: return "mp_rosso";
    case ONLINE::PLAYER_READY: return "mp_verde";
    case ONLINE::PLAYER_SPECTATOR: return "mp_giallo";
    default: return nullptr;
  }
}

// A team outside the table gives an empty string, not null, so the result can go straight to
// SetTextureName.
const char* ZTK_OLPlayersListModel::TeamImageOf(int32_t team) {
  static const char* const kTeams[ONLINE::PlayerData::TEAM_COUNT] = {"team01", "team02", "team03",
                                                                     "team04", "team05", "team06"};
  return team >= 0 && team < ONLINE::PlayerData::TEAM_COUNT ? kTeams[team] : "";
}

bool ZTK_OLPlayersListModel::GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  SRowPlayer p;
  if (!FindRow(row, &p)) return false;
  if (column == 0) {
    const char* name = ReadyImageOf(p.status);
    if (!name) return false;
    image.SetTextureName(name);
    return true;
  }
  if (column == 2) {
    // The bike id is used as a place in the team list; the default of -1 is no valid place and
    // yields no picture.
    const char* name = OnlineMenuDb::GetTeamBikePicture(p.bike);
    if (!name) return false;
    image.SetTextureName(name);
    return true;
  }
  // In this column an invalid team still returns true, with an empty texture name. Column 1 has no
  // image and falls through to false.
  if (column == 3 && OnlineMenuDb::IsTeamChampionshipMode()) {
    image.SetTextureName(TeamImageOf(p.team));
    return true;
  }
  return false;
}
