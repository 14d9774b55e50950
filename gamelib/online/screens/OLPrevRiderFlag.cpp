/*
 * Supplies the previous-rider flag with names and team colours taken from the online session.
 * Register installs the maker that builds such flags; BuildNames then fills the name entries, and
 * SetName picks one and colours the flag in a team championship. Both rely on the matchmaker's
 * player order, so a rider's index has to mean the same player in each. The session is looked up
 * on every call unless one was given to the constructor.
 */
#include "gamelib/online/screens/OLPrevRiderFlag.h"

#include <vector>

#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/PlayerData.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "orv/Memory.h"

namespace {

const uint8_t kOLTeamColours[ONLINE::PlayerData::TEAM_COUNT][3] = {
    {0, 51, 153}, {204, 102, 0}, {255, 204, 0}, {0, 153, 0}, {153, 0, 102}, {102, 102, 102},
};

// The session's players in the matchmaker's order, as the race has them.
std::vector<NET::COLS_NetPlayer*> OLFlagPlayers(ONLINE::OnlineSessionBase* session) {
  std::vector<NET::COLS_NetPlayer*> players;
  // Without a session or matchmaker the list stays empty, so callers need no check beyond the size
  // and null entries.
  if (NET::INetMatchMaker* mm = session ? session->GetMatchMaker() : nullptr) mm->GetPlayers(&players);
  return players;
}

CKD_ZOGOPreviousRiderFlag* MakeOLPrevRiderFlag() {
  return ORV::GMemNew<OLPrevRiderFlag>(ORV::gmem, __FILE__, __LINE__, __func__, nullptr);
}

}  // namespace

void OLPrevRiderFlag::Register() { CKD_ZOGOPreviousRiderFlag::SetOnlineMaker(&MakeOLPrevRiderFlag); }

ONLINE::OnlineSessionBase* OLPrevRiderFlag::Session() const {
  if (m_poSession) return m_poSession;
  ONLINE::CKD_OnlineManager* manager = ONLINE::CKD_OnlineManager::GetInstance();
  return manager ? manager->GetSession() : nullptr;
}

bool OLPrevRiderFlag::IsTeamChampionship() const {
  ONLINE::OnlineSessionBase* session = Session();
  // Binding to a const reference keeps the temporary pointer, and the match data behind it, alive
  // until the function returns.
  const ONLINE::MatchDataPtr& match = session ? session->GetMatchData() : ONLINE::MatchDataPtr();
  return match && match->m_iGameMode == ONLINE::GAMEMODE_OL_CHAMPIONSHIP && match->m_iTeamChamp != 0;
}

void OLPrevRiderFlag::BuildNames() {
  const std::vector<NET::COLS_NetPlayer*> players = OLFlagPlayers(Session());
  // Entries past the last player, and those of null players, keep the text they had.
  for (size_t i = 0; i < players.size() && i < static_cast<size_t>(kNames); ++i)
    if (players[i]) KD_HudSetName(NameEntry(static_cast<int32_t>(i)), players[i]->GetNick());
}

void OLPrevRiderFlag::SetName(int32_t index) {
  CKD_ZOGOPreviousRiderFlag::SetName(index);
  if (index < 0 || !IsTeamChampionship()) return;
  ONLINE::OnlineSessionBase* session = Session();
  const std::vector<NET::COLS_NetPlayer*> players = OLFlagPlayers(session);
  if (static_cast<size_t>(index) >= players.size() || !players[index]) return;
  // The session needs no null check here, because IsTeamChampionship has already answered false
  // without one.
  if (ONLINE::PlayerDataPtr data = session->GetPlayerData(players[index]->GetUID())) ApplyTeamColour(data->m_iTeam);
}

bool OLPrevRiderFlag::GetTeamColour(int32_t team, uint8_t rgb[3]) {
  if (team < 0 || team >= ONLINE::PlayerData::TEAM_COUNT) return false;
  for (int c = 0; c < 3; ++c) rgb[c] = kOLTeamColours[team][c];
  return true;
}

void OLPrevRiderFlag::ApplyTeamColour(int32_t team) {
  uint8_t rgb[3];
  if (!GetTeamColour(team, rgb)) return;
  // A solid colour: nothing of the drawing's own, all of the team's.
  for (SKD_ZColorTransform* t : {&Tint(), &Color()}) {
    for (int c = 0; c < 3; ++c) {
      // Multiplying by 0 and adding the colour gives team 1 the value 204, 102, 0 whatever the
      // drawing's own colour is. The loop stops after red, green and blue, so any alpha is left as
      // it was.
      t->mul[c] = 0;
      t->add[c] = rgb[c];
    }
  }
  if (CKD_ZPlacedObj* o = GetPlacedObj()) o->InvalidateWorldColor();
}

float OLPrevRiderFlag::GetScale(float distance) const {
  // A distance of 25 gives 0.75 and 40 gives 0.6; from there on the flag shrinks no further.
  const float scale = 1.0f - distance / 100.0f;
  return scale > 0.6f ? scale : 0.6f;
}
