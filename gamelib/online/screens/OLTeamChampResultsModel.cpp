/*
 * Answers the table's questions about team standings straight from the championship, keeping no
 * copy of its own. A row is a place in the standings, while names, round points and icons go by
 * the team's own index, so each call first turns the row into a team record.
 */
#include "gamelib/online/screens/OLTeamChampResultsModel.h"

#include <cstdio>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/online/PlayerData.h"
#include "libs/plyxplayer/ZTextEntry.h"

int OLTeamChampResultsModel::GetLast() {
  const CDB_OLChampionship* champ = Championship();
  // This is the last row's index and not a count: four teams give 3, and no teams or no
  // championship give -1.
  return champ ? champ->GetTeamCount() - 1 : -1;
}

bool OLTeamChampResultsModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  const CDB_OLChampionship* champ = Championship();
  const CDB_OLChampionship::STeam* team = champ ? champ->GetTeam(row) : nullptr;
  // Team indices come with the players from the peers: checked first.
  if (!team || team->m_iTeam < 0 || team->m_iTeam >= ONLINE::PlayerData::TEAM_COUNT) return false;
  switch (column) {
    case kPlace:
      text.SetNumber(row + 1, 0, 0);
      return true;
    case kName:
      text.SetId("OL_TEAM_NAMES", static_cast<uint16_t>(team->m_iTeam));
      return true;
    case kRound1:
    case kRound2:
    case kRound3:
      // With a first round of 2, the second round column (3) asks for round 2 + 3 - 2 = 3.
      return RoundText(column, champ->GetTeamRacePoints(team->m_iTeam, RoundOf(column)), text);
    case kTotal:
      text.SetNumber(team->m_iPoints, 0, 0);
      return true;
    default:
      return false;
  }
}

bool OLTeamChampResultsModel::GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  const CDB_OLChampionship* champ = Championship();
  const CDB_OLChampionship::STeam* team = champ ? champ->GetTeam(row) : nullptr;
  // Column 0 alone has a picture; the table's second image column gets false.
  if (column != 0 || !team || !champ->m_bTeam || team->m_iTeam < 0 ||
      team->m_iTeam >= ONLINE::PlayerData::TEAM_COUNT)
    return false;
  char name[32];  // room for any int
  std::snprintf(name, sizeof name, "team0%d", static_cast<int>(team->m_iTeam) + 1);
  image.SetTextureName(name);
  return true;
}
